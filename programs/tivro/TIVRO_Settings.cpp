#include "TIVRO_Settings.h"
#include "TIVRO_InterfaceFile.h"

#include "IMGUI_ProfileDialog.h"
#include "TIL_CompOptions.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_ChoiceMenu.h"
#include "UI_InputField.h"
#include "UI_KeyboardHook.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"
#include "UT_Args.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

const char *const TIVRO_Settings::theUIFile = "tivro9.0.653/TIVRO_Settings.ui";

namespace
{
TIVRO_Settings *theDialog = nullptr;
// Words of a profile's command line taken apart at most.
const int theMaxWords = 4000;
const size_t theMaxLutName = 4095;

bool
isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// The end of the shell-style word starting at i (quotes group, a
// backslash before a quote makes it plain), as UT_String::parseInPlace
// splits.
size_t
wordEnd(const std::string &text, size_t i)
{
    while (i < text.size() && !isBlank(text[i]))
    {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\'' || text[i + 1] == '"'))
            i += 2;
        else if (c == '\'' || c == '"')
        {
            char prev = '\0';
            ++i;
            while (i < text.size() && !(text[i] == c && prev != '\\'))
                prev = text[i++];
            if (i < text.size())
                ++i;
        }
        else
            ++i;
    }
    return i;
}

size_t
skipBlanks(const std::string &text, size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}

// One word quoted as the rebuilt command line quotes it.
std::string
quotedWord(const char *word)
{
    UT_Args args;
    args.appendArg("tivro");
    args.appendArg(word);
    UT_WorkBuffer buf;
    args.fillCommandLine(buf, 1, false);
    return buf.buffer();
}
} // namespace

TIVRO_Settings::TIVRO_Settings()
    : AP_Interface("tivrosettings"), myWindow(nullptr), myOpen(0.0), myKey(0.0), myStart(1.0),
      myEnd(1.0), myStep(1.0), myRate(30.0), myRateModSource(0.0), myRealTime(0.0),
      myCineonConvert(0.0), myLutFile(""), myCineonWhite(685.0), myCineonGamma(0.6),
      myCineonImageWhite(4095.0), mySave(0.0), myWatched(nullptr), myWatchedManager(nullptr), myLutEnabled(false),
      myNumbersEnabled(false), myHandlers(false), myFilling(0)
{
    for (const char *e : {"Loop", "Play Once", "Zig Zag"})
        myPlayMode.append(e);
    for (const char *e : {"All Planes", "RGB Only"})
        myLoadPlanes.append(e);
    for (const char *e : {"Closest Frame", "Previous Frame", "Next Frame", "Black"})
        myMissingFrames.append(e);
    initApplication(UI_Manager::getManager(), 0, nullptr);
}

TIVRO_Settings::~TIVRO_Settings()
{
    stopWatching();
    if (theDialog == this)
        theDialog = nullptr;
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

TIVRO_Settings *
TIVRO_Settings::getDialog()
{
    if (!theDialog)
        theDialog = new TIVRO_Settings;
    return theDialog;
}

TIVRO_Settings *
TIVRO_Settings::peekDialog()
{
    return theDialog;
}

TIVRO_WindowContext *
TIVRO_Settings::firstManager()
{
    for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
        if (TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(m))
            return v;
    return nullptr;
}

UI_Value &
TIVRO_Settings::value(const char *name)
{
    UI_Value *v = getValueSymbol(name);
    return v ? *v : myKey;
}

bool
TIVRO_Settings::isEnabled(const char *name) const
{
    if (std::strcmp(name, "lutfile.val") == 0)
        return myLutEnabled;
    if (std::strcmp(name, "cineon.white") == 0 || std::strcmp(name, "cineon.gamma") == 0 ||
        std::strcmp(name, "cineon.imagewhite") == 0)
        return myNumbersEnabled;
    return true;
}

void
TIVRO_Settings::show(UI_Value &v, double x, bool notify)
{
    v.setValue(x);
    if (notify)
        v.changed();
    v.refresh();
}

void
TIVRO_Settings::initApplication(UI_Manager *uims, int, const char **)
{
    const struct
    {
        const char *name;
        UI_Value *value;
    } values[] = {{"open.val", &myOpen},
                  {"keyPress", &myKey},
                  {"frame.start", &myStart},
                  {"frame.end", &myEnd},
                  {"frame.step", &myStep},
                  {"frame.rate", &myRate},
                  {"rate.modsource", &myRateModSource},
                  {"realtime", &myRealTime},
                  {"playbackType.val", &myPlayMode},
                  {"loadplanes", &myLoadPlanes},
                  {"missingFrames", &myMissingFrames},
                  {"cineon.convert", &myCineonConvert},
                  {"lutfile.val", &myLutFile},
                  {"cineon.white", &myCineonWhite},
                  {"cineon.gamma", &myCineonGamma},
                  {"cineon.imagewhite", &myCineonImageWhite},
                  {"save.val", &mySave}};
    for (const auto &v : values)
        bindValue(v.name, v.value);

    if (!TIVRO_InterfaceFile::load(*this, theUIFile, uims))
        return;

    auto on = [this](UI_Value &v, void (TIVRO_Settings::*fn)()) {
        v.addInterest(this, [this, fn](UI_Value *) {
            if (!myFilling)
                (this->*fn)();
        });
    };
    myKey.addInterest(this, [this](UI_Value *v) { keyPressed(v->getInt()); });
    myOpen.addInterest(this, [this](UI_Value *) { openChanged(); });
    on(myStart, &TIVRO_Settings::rangeChanged);
    on(myEnd, &TIVRO_Settings::rangeChanged);
    on(myStep, &TIVRO_Settings::stepChanged);
    on(myRate, &TIVRO_Settings::rateChanged);
    on(myRealTime, &TIVRO_Settings::realTimeChanged);
    on(myPlayMode, &TIVRO_Settings::playModeChanged);
    on(myLoadPlanes, &TIVRO_Settings::loadPlanesChanged);
    on(myMissingFrames, &TIVRO_Settings::missingFramesChanged);
    on(myCineonConvert, &TIVRO_Settings::cineonConvertChanged);
    on(myLutFile, &TIVRO_Settings::lutFileChanged);
    on(myCineonWhite, &TIVRO_Settings::cineonNumbersChanged);
    on(myCineonGamma, &TIVRO_Settings::cineonNumbersChanged);
    on(myCineonImageWhite, &TIVRO_Settings::cineonNumbersChanged);
    on(mySave, &TIVRO_Settings::writeSettingsAsOptions);
    myHandlers = true;
    buildWindow(uims);
}

void
TIVRO_Settings::buildWindow(UI_Manager *uims)
{
    if (!uims)
        return;
    myWindow = uims->getWindow("tivrosettings.gad");
    myWindow->setTitle("Tivro Settings");
    myWindow->setMargin(0.08);
    myWindow->setSpacing(0.06);
    auto row = [this] {
        UI_Feel *r = new UI_Feel(UI_Feel::ROW);
        r->setSpacing(0.06);
        myWindow->appendChild(r);
        return r;
    };
    auto toggle = [](const char *label, UI_Value *v) {
        UI_TriggerButton *b = new UI_TriggerButton(label, UI_TriggerButton::TOGGLE);
        b->setValue(v);
        b->valueChanged(v);
        return b;
    };
    UI_Feel *rate = row();
    rate->appendChild(new UI_InputField("Rate", &myRate, UI_InputField::FLOAT));
    rate->appendChild(toggle("Real Time", &myRealTime));
    rate->appendChild(toggle("Rate Applies to Sequences", &myRateModSource));
    UI_Feel *range = row();
    range->appendChild(new UI_InputField("Start", &myStart));
    range->appendChild(new UI_InputField("End", &myEnd));
    range->appendChild(new UI_InputField("Step", &myStep));
    UI_Feel *menus = row();
    menus->appendChild(new UI_ChoiceMenu(&myPlayMode));
    menus->appendChild(new UI_ChoiceMenu(&myMissingFrames));
    menus->appendChild(new UI_ChoiceMenu(&myLoadPlanes));
    UI_Feel *cineon = row();
    cineon->appendChild(toggle("Cineon Convert", &myCineonConvert));
    UI_InputField *lut = new UI_InputField("LUT File", &myLutFile, UI_InputField::TEXT);
    lut->setMinWidth(3.0);
    cineon->appendChild(lut);
    UI_Feel *numbers = row();
    numbers->appendChild(new UI_InputField("White Point", &myCineonWhite));
    numbers->appendChild(new UI_InputField("Film Gamma", &myCineonGamma, UI_InputField::FLOAT));
    numbers->appendChild(new UI_InputField("Image White", &myCineonImageWhite));
    UI_TriggerButton *save = new UI_TriggerButton("Save to Profile", UI_TriggerButton::MOMENTARY);
    save->setValue(&mySave);
    myWindow->appendChild(save);
    myWindow->setCloseCallback([this] { show(myOpen, 0.0, true); });
}

void
TIVRO_Settings::stopWatching()
{
    // Only while its window still exists.
    const std::vector<IMGUI_ViewerManager *> &all = IMGUI_ViewerManager::theManagers;
    if (myWatched && std::find(all.begin(), all.end(), myWatchedManager) != all.end())
        myWatched->removeInterest(this);
    myWatched = nullptr;
    myWatchedManager = nullptr;
}

void
TIVRO_Settings::openChanged()
{
    const bool open = myOpen.getInt() != 0;
    stopWatching();
    if (!open)
    {
        if (myWindow)
            myWindow->close();
        return;
    }
    refreshValues();
    // While open the dialog follows the first window's bar.
    if (TIVRO_WindowContext *v = firstManager())
    {
        myWatched = v->getPlaybar()->getCurrentFrameValue();
        myWatchedManager = &v->manager();
        myWatched->addInterest(this, [this](UI_Value *) { refreshValues(); });
    }
    if (myWindow && !myWindow->isOpen())
    {
        myWindow->open();
        UI_KeyboardHook::install(myWindow, [this](const std::string &key) {
            if (key == "Escape")
            {
                show(myKey, 27.0, true);
                return true;
            }
            if (key == "Return")
            {
                // The field takes the entry first, then the dialog closes.
                if (UI_Manager *m = UI_Manager::getManager())
                    m->startTimer(0, [this] { show(myKey, 13.0, true); });
            }
            return false;
        });
    }
}

void
TIVRO_Settings::keyPressed(int key)
{
    if (key == 13 || key == 27)
        show(myOpen, 0.0, true);
}

void
TIVRO_Settings::refreshValues()
{
    ++myFilling;
    const TIVRO_SettingsRecord &s = TIVRO_WindowContext::settingsOf(firstManager());
    myLoadPlanes.setValue(s.rgbOnly == 1 ? 1.0 : 0.0);
    const TIL_CompOptions::CineonParms &c = TIL_CompOptions::getCineonParms();
    if (TIVRO_WindowContext *v = firstManager())
    {
        const TIVRO_Playback *bar = v->getPlaybar();
        float first, last;
        bar->getPlayRange(first, last);
        myStart.setValue(double(first));
        myEnd.setValue(double(last));
        myRate.setValue(double(bar->getFrameRate()));
        myStep.setValue(double(bar->getPlayEvery()));
        myRealTime.setValue(double(bar->getRealTime()));
        myMissingFrames.setValue(double(v->getMissingFrameMode()));
        myPlayMode.setValue(double(bar->getPlayMode()));
    }
    myCineonConvert.setValue(c.convert ? 1.0 : 0.0);
    myLutFile.setValue(c.lutFile.c_str());
    myCineonWhite.setValue(double(c.whitePoint));
    myCineonGamma.setValue(double(c.filmGamma));
    myCineonImageWhite.setValue(double(c.imageWhite));
    updateCineonEnabling(nullptr);
    for (UI_Value *v : {&myRealTime, &myStart, &myEnd, &myRate, &myStep, &myCineonConvert,
                        static_cast<UI_Value *>(&myLoadPlanes), static_cast<UI_Value *>(&myMissingFrames),
                        static_cast<UI_Value *>(&myPlayMode)})
        v->refresh();
    --myFilling;
}

void
TIVRO_Settings::setRateValues(bool realTime, float rate)
{
    if (myRealTime.getInt() != int(realTime))
        show(myRealTime, realTime ? 1.0 : 0.0, true);
    if (myRate.getFloat() != double(rate))
        show(myRate, double(rate), true);
}

void
TIVRO_Settings::setPlayModeValue(int mode)
{
    show(myPlayMode, double(mode), true);
}

void
TIVRO_Settings::updateCineonEnabling(const char *lutText)
{
    const bool convert = myCineonConvert.getInt() != 0;
    std::string lut = lutText ? lutText : myLutFile.getString();
    if (lut.size() > 1023)
        lut.resize(1023);
    myLutEnabled = convert;
    myNumbersEnabled = convert && lut.empty();
    for (UI_Value *v : {&myLutFile, &myCineonWhite, &myCineonGamma, &myCineonImageWhite})
        v->refresh();
}

void
TIVRO_Settings::rangeChanged()
{
    TIVRO_WindowContext *v = firstManager();
    if (!v)
        return;
    const float rate = myRate.getFloat() >= 1 ? float(myRate.getFloat()) : theFrameRate;
    const float start = float(myStart.getFloat()), end = float(myEnd.getFloat());
    TIVRO_Playback *bar = v->getPlaybar();
    bar->setPlayRange(start, end);
    bar->setTimeRange((start - 1) / rate, (end - 1) / rate);
    bar->updateFromManager();
}

void
TIVRO_Settings::stepChanged()
{
    if (TIVRO_WindowContext *v = firstManager())
    {
        v->getPlaybar()->setPlayEvery(float(myStep.getFloat()));
        v->getPlaybar()->updateFromManager();
    }
}

void
TIVRO_Settings::rateChanged()
{
    TIVRO_WindowContext *first = firstManager();
    if (!first)
        return;
    const int frame = int(std::floor(theCurrentTime * theFrameRate + 0.5)) + 1;
    const double typed = myRate.getFloat();
    // A rate below one frame a second (0 among them) would be divided by.
    if (!(typed >= 1) || typed > 1e6)
    {
        ++myFilling;
        show(myRate, double(theFrameRate), false);
        --myFilling;
        return;
    }
    if (myRateModSource.getInt() != 0)
    {
        for (int i = 0; i < first->manager().getNumSources(); ++i)
            if (TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(first->manager().getSource(i)))
                src->setFrameRate(float(typed));
        first->manager().sourcesChanged();
    }
    const float rate = float(int(typed));
    const std::vector<IMGUI_ViewerManager *> managers = IMGUI_ViewerManager::theManagers;
    for (auto it = managers.rbegin(); it != managers.rend(); ++it)
    {
        TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(*it);
        if (!v)
            continue;
        TIVRO_Playback *bar = v->getPlaybar();
        const int state = bar->getPlayDirection();
        bar->setFrameRate(rate);
        bar->setCurrentTime(float(frame - 1) / rate);
        bar->updateFromManager();
        v->syncRateValues();
        bar->stopPlay();
        if (state == -1)
            bar->setPlayDirection(0);
        else if (state == 1)
            bar->setPlayDirection(2);
    }
    rangeChanged();
}

void
TIVRO_Settings::realTimeChanged()
{
    const int on = myRealTime.getInt();
    const std::vector<IMGUI_ViewerManager *> managers = IMGUI_ViewerManager::theManagers;
    for (auto it = managers.rbegin(); it != managers.rend(); ++it)
        if (TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(*it))
        {
            v->getPlaybar()->setRealTime(on);
            v->getPlaybar()->updateFromManager();
            v->syncRateValues();
        }
}

void
TIVRO_Settings::playModeChanged()
{
    const int mode = myPlayMode.getInt();
    if (mode < 0 || mode > 2)
        return;
    if (TIVRO_WindowContext *v = firstManager())
        SI_Playback::setPlayMode(v->getPlaybar(), mode);
}

void
TIVRO_Settings::loadPlanesChanged()
{
    const int on = myLoadPlanes.getInt() != 0 ? 1 : 0;
    TIVRO_WindowContext::settingsOf(firstManager()).rgbOnly = on;
    TIVRO_SourceFile::setColourOnly(on != 0);
}

void
TIVRO_Settings::missingFramesChanged()
{
    const int mode = myMissingFrames.getInt();
    for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
        if (TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(m))
        {
            v->setMissingFrameMode(mode);
            v->refresh(true);
        }
}

void
TIVRO_Settings::cineonConvertChanged()
{
    updateCineonEnabling(nullptr);
    if (myCineonConvert.getInt() == 0)
    {
        TIVRO_SourceFile::setCineonDefaults();
        return;
    }
    if (!myLutFile.getString().empty())
        TIVRO_SourceFile::setCineonLUT(myLutFile.getString().c_str());
    else
        cineonNumbersChanged();
}

void
TIVRO_Settings::lutFileChanged()
{
    const std::string lut = myLutFile.getString();
    updateCineonEnabling(lut.c_str());
    if (!lut.empty() && myCineonConvert.getInt() != 0)
        TIVRO_SourceFile::setCineonLUT(lut.c_str());
}

void
TIVRO_Settings::cineonNumbersChanged()
{
    ++myFilling;
    int white = myCineonWhite.getInt();
    if (white < 0 || white > 1023)
    {
        white = std::clamp(white, 0, 1023);
        show(myCineonWhite, double(white), true);
    }
    float gamma = float(myCineonGamma.getFloat());
    if (!(gamma > 0))
    {
        gamma = 0.01f;
        show(myCineonGamma, double(gamma), true);
    }
    int imageWhite = myCineonImageWhite.getInt();
    if (imageWhite < 1 && imageWhite != 0)
    {
        imageWhite = 0;
        show(myCineonImageWhite, 0.0, true);
    }
    --myFilling;
    // The numbers count only while they are enabled (convert on, no LUT).
    if (myNumbersEnabled)
        TIVRO_SourceFile::setCineonParms(white, gamma, imageWhite);
}

std::string
TIVRO_Settings::removeOption(const std::string &text, char letter, int count)
{
    const char option[3] = {'-', letter, '\0'};
    size_t i = skipBlanks(text, 0);
    while (i < text.size())
    {
        size_t end = wordEnd(text, i);
        if (end - i == 2 && text.compare(i, 2, option) == 0)
        {
            size_t past = skipBlanks(text, end);
            for (int k = 0; k < count && past < text.size(); ++k)
                past = skipBlanks(text, wordEnd(text, past));
            return text.substr(0, i) + text.substr(past);
        }
        while (end < text.size() && isBlank(text[end]))
            ++end;
        i = end;
    }
    return text;
}

std::string
TIVRO_Settings::normalizeCommandLine(const std::string &text)
{
    if (text.empty())
        return text;
    UT_String copy(UT_String::ALWAYS_DEEP, text.c_str());
    std::vector<char *> words(size_t(theMaxWords) + 1, nullptr);
    const int n = copy.parseInPlace(words.data(), theMaxWords);
    UT_Args args;
    args.appendArg("tivro");
    for (int i = 0; i < n; ++i)
        args.appendArg(words[size_t(i)]);
    args.stripOptions(TIVRO_CommandLine::getOptionString());
    UT_WorkBuffer buf;
    args.fillCommandLine(buf, 1, true);
    std::string out = buf.buffer();
    out += ' ';
    return out;
}

void
TIVRO_Settings::writeSettingsAsOptions()
{
    TIVRO_WindowContext *v = firstManager();
    if (!v)
        return;
    IMGUI_ProfileDialog &profiles = v->manager().getProfileDialog();
    std::string text = normalizeCommandLine(profiles.getProfileCommandLine());
    char buf[64];

    text = removeOption(removeOption(text, 'r', 1), 'R', 0);
    if (myRealTime.getInt() != 0 && myRate.getFloat() >= 1)
    {
        std::snprintf(buf, sizeof(buf), "-r %d ", myRate.getInt());
        text += buf;
    }
    text = removeOption(text, 'P', 1);
    static const char *const modes[] = {"-P loop ", "-P once ", "-P zigzag "};
    if (myPlayMode.getInt() >= 0 && myPlayMode.getInt() <= 2)
        text += modes[myPlayMode.getInt()];
    text = removeOption(text, 'c', 0);
    if (myLoadPlanes.getInt() == 1)
        text += "-c ";
    text = removeOption(text, 'M', 1);
    static const char *const missing[] = {"-M close ", "-M prev ", "-M next ", "-M black "};
    if (myMissingFrames.getInt() >= 0 && myMissingFrames.getInt() <= 3)
        text += missing[myMissingFrames.getInt()];
    text = removeOption(removeOption(removeOption(text, 'N', 0), 'L', 1), 'l', 3);
    if (myCineonConvert.getInt() == 0)
        text += "-N";
    else if (!myLutFile.getString().empty())
    {
        std::string lut = myLutFile.getString();
        if (lut.size() > theMaxLutName)
            lut.resize(theMaxLutName);
        // Quoted: a blank in the name would split it.
        text += "-L " + quotedWord(lut.c_str());
    }
    else
    {
        std::snprintf(buf, sizeof(buf), "-l %d %g %d", myCineonWhite.getInt(),
                      myCineonGamma.getFloat(), myCineonImageWhite.getInt());
        text += buf;
    }
    if (!profiles.setProfileCommandLine(text.c_str()))
    {
        std::fprintf(stderr, "tivro: the profile's options are too long to keep\n");
        return;
    }
    profiles.save();
}
