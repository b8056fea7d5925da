// The textport's session: lines echoed with their output, and only the
// last MAX_TEXT bytes kept, whole lines dropped from the front.

#include "SI_Textport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

TEST(SI_Textport, SessionTextAndItsBound)
{
    SI_Textport port(0, 1);
    port.setPrompt("> ");
    port.setCommandFunction([](const std::string &line, std::ostream &out, std::ostream &err) {
        if (line == "say")
            out << "said"; // no newline: the session adds one
        else
            err << "bad: " << line << "\n";
    });
    port.enterLine("say");
    port.enterLine("x");
    EXPECT_EQ(port.getText(), "> say\nsaid\n> x\nbad: x\n");
    const std::string line(999, 'a');
    for (int i = 0; i < 1100; ++i)
        port.addText(line + "\n");
    EXPECT_LE(port.getText().size(), size_t(SI_Textport::MAX_TEXT));
    EXPECT_GT(port.getText().size(), size_t(SI_Textport::MAX_TEXT) - 1000);
    EXPECT_EQ(port.getText().compare(0, 1000, line + "\n"), 0);
}
