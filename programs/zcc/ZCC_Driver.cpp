/*
 * Turns the command line into one compiler run and its exit status. The compiler and the
 * preprocessor are created and registered first, because options are written straight into the
 * compiler while others are gathered in locals and applied after the loop. Conflicts with output
 * to stdout are then settled, and the run either makes dialog scripts from compiled files, dumps
 * the preprocessed text, or parses a single source. Message counts must be read before the
 * compiler is destroyed, and the usage and help printers end the process themselves.
 */
#include "ZCC_Driver.h"

#include "ZCC_Compiler.h"
#include "ZCC_Error.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_Messages.h"
#include "ZCC_ParseValue.h"
#include "ZCC_Source.h"
#include "ZEL_CPP.h"

#include <DS_Creator.h>
#include <GDPinstallZelFunctions.h>
#include <ZEL_I3DContext.h>
#include <ZMAT_Context.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int yyparse();

namespace
{
// Shared by the usage and help printers, which both stop at the closing null, so that entry has to
// stay last.
const char *const theUsage[] = {
    "Options",
    "",
    "    Help:",
    "\t-?",
    "\t-H",
    "\t-h         Shows this usage message",
    "",
    "    Compiler Behaviour:",
    "\t-i          Turn indentation off [default on].",
    "\t-c          Encrypt ZEL output",
    "\t-w wlist    Ingore warnings listed as a comma separated list with no",
    "\t            spaces in between.  i.e.  \"-w 2001,2003\"",
    "\t-W          Full warnings -- show all warnings",
    "",
    "    Configuration:",
    "\t-Dname=def",
    "\t-Dname      Define name with value \"def\" as if by a #define.  If",
    "\t            no =def is given, the name is defined with a value 1.",
    "\t-Idir       Add directory specified to the include search path.",
    "",
    "    Information:",
    "\t-E          Dump output from ZCPP w/o parsing.",
    "\t-X ctx      Print out global variables and function signatures for",
    "\t            a given context.  The contexts may be one of:",
    "\t                image3d, chop, cop, pop, sop",
    "\t                surface, displace, fog, light, shadow or photon",
    "",
    "    Compiler I/O:",
    "\t-o file     Specifies an alternate output filename.",
    "\t            If \"-o stdout\" is specified, the output will be sent",
    "\t            to stdout.  The \"-o stdout\" option should not be used",
    "\t            in conjunction with the -u or -p options.",
    "\t-e file     Specify an output file for error messages.",
    "\t-q          Quiet operation (suppress messages).",
    "\t-Q          Very quiet operator (suppress warnings/messages).",
    "",
    "    Dialog Script:",
    "\t-G          Use simplified parameter grouping mechanism.",
    "\t-g nparm    Break parameters into groups of nparm parameters.",
    "\t-l file     Create an operator type definition file for the operator.",
    "\t-L file     Specifies an operator type library file that the operator",
    "\t            definition should be added to. If not specified, the",
    "\t            type definition file is also used as the library file.",
    "\t-n name     The name of the operator.",
    "\t-N label    The label of the operator.",
    "\t-S shader   The name of the shader file renderers should look for.",
    "\t-C icon     With the -l option, the icon for the operator.",
    "\t-t minin    With the -l option, the minimum inputs for the operator.",
    "\t-T maxin    With the -l option, the maximum inputs for the operator.",
    "\t-m          Create an operator type definition for the ZLOP operator.",
    "\t            The name of the definition file must be specified.",
    "\t-M          Specifies an operator type library file that the ZLOP",
    "\t            definition should be added to. If not specified, the",
    "\t            type definition file is also used as the library file.",
    "\t-b          Create backup copies of operator type library files.",
    "\t-p          Create a dialog script to define a ZLOP Operator equivalent",
    "\t            to the operation defined by the source file.",
    "\t-P          Create only the ZLOP Operator -- no ZEL code is generated.",
    "\t-u          Create associated UI dialog script file.",
    "\t-U          Create only the UI file -- no ZEL code is generated.",
    "\t-v          Assume files specified are pre-compiled .zel files and only",
    "\t            create associated .ds files for them.  No compiling is",
    "\t            actually performed with this option.",
    "\t            Warning:  #pragma statements are not saved in ZEL object",
    "\t                      code, so UI hints in the source are lost.",
    "\t-x          Force generation of a compiled .zel file. The generation of",
    "\t            this file may be disabled if the -l or -m options are used.",
    "",
    "\tinput_file  Specifies the input filename.  If this parameter is",
    "\t            omitted, input will be read from stdin.",
    "",
    "The output filename can be specified with or without the .zel",
    "extension.  The correct extension will be appended to the filename.",
    nullptr};

// Reports a message about one option letter, which is made into a string because the message text
// is passed as one.
void
letterMessage(int code, int letter)
{
    const char text[2] = {(char)letter, 0};
    ZCC_Compiler::reportTo(code, -1, -1, 0, text, "");
}

void
destroyAll(ZCC_Compiler *compiler, ZEL_CPP *cpp)
{
    // The registered pointers are cleared before the objects go, so nothing that runs during the
    // deletion can reach a dying object through them.
    ZCC_Compiler::setInstance(nullptr);
    ZCC_Compiler::setPreprocessor(nullptr);
    delete compiler;
    delete cpp;
}
}

// Does not return, which is why its callers have no break or return after it. It writes to stderr
// and exits with 1, as the answer to a wrong command line.
void
printUsage(const char *name)
{
    fprintf(stderr, "Usage:  %s [Options] [input_file]\n", name ? name : "zcc");
    for (const char *const *row = theUsage; *row; ++row)
        fprintf(stderr, "%s\n", *row);
    exit(1);
}

// The requested form of the usage: it goes to stdout and exits with 0.
void
printHelp()
{
    printf("Usage:  zcc [Options] [input_file]\n");
    for (const char *const *row = theUsage; *row; ++row)
        printf("%s\n", *row);
    // Output is buffered, so a write error such as a full disk may only show at the flush. Without
    // this check the help could be lost and still report success.
    if (fflush(stdout) != 0 || ferror(stdout))
    {
        fprintf(stderr, "zcc: cannot write the usage to standard output\n");
        exit(1);
    }
    exit(0);
}

int
zccMain(int argc, char **argv)
{
    std::string output;
    bool haveOutput = false;
    std::string defFile, libFile, zlopDefFile, zlopLibFile;
    std::vector<std::string> cppArgs;
    int u = 0, p = 0, U = 0, P = 0, x = 0, v = 0, E = 0;
    // Used unless -w or -W replaces it. The list given with -w is not added to this one: after -w
    // 2001 the string no longer holds 2011.
    std::string suppress = "2011";
    // Silences getopt's own error lines; bad options are reported through letterMessage instead.
    opterr = 0;

    installRuntimeHooks();
    ZMAT_Context::setFunctionInstaller(GDPinstallZelFunctions);
    ZEL_I3DContext::setFunctionInstaller(GDPinstallZelFunctions);
    ZCC_Compiler *compiler = new ZCC_Compiler(1);
    ZCC_Compiler::setInstance(compiler);
    ZEL_CPP *cpp = new ZEL_CPP;
    ZCC_Compiler::setPreprocessor(cpp);
    compiler->indentation = 1;
    compiler->crypt = 0;
    setPreprocessOnly(0);

    // getopt handles single letters only and would take --help as a series of them, so it is
    // looked for beforehand. The search ends at --, after which words are operands, and it comes
    // before any option has taken effect.
    for (int i = 1; i < argc && strcmp(argv[i], "--"); ++i)
        if (!strcmp(argv[i], "--help"))
            printHelp();

    int c;
    // The leading colon makes getopt return ':' for a missing argument and '?' for an unknown
    // letter, so the two get different messages.
    while ((c = getopt(argc, argv,
                       ":AbcdD:e:EfFg:GhHiI:m:M:o:pPqQsuUvw:WxX:C:l:L:n:N:S:t:T:"))
           != -1)
    {
        switch (c)
        {
        // Accepted without any effect.
        case 'A': break;
        case 'b': compiler->backup = 1; break;
        case 'c': compiler->crypt = 1; break;
        // Kept as two separate words for the preprocessor's own argument list, so -DA=1 is stored
        // as -D and A=1.
        case 'D': cppArgs.push_back("-D"); cppArgs.push_back(optarg); break;
        case 'e': openErrorFile(optarg); break;
        case 'E': E = 1; break;
        // strtol yields 0 for text that does not start with a number, and no error is raised.
        case 'g': compiler->groupSize = (int)strtol(optarg, nullptr, 10); break;
        case 'G': DS_Creator::setUseOldGrouping(true); break;
        case 'h':
        // printHelp exits, so control does not run on into the next case.
        case 'H': printHelp();
        case 'i': compiler->indentation = 0; break;
        case 'I': cppArgs.push_back("-I"); cppArgs.push_back(optarg); break;
        case 'l': defFile = optarg; break;
        case 'L': libFile = optarg; break;
        case 'm': zlopDefFile = optarg; break;
        case 'M': zlopLibFile = optarg; break;
        case 'n':
            compiler->operatorName = optarg;
            compiler->operatorName.forceAlphaNumeric();
            break;
        case 'N': compiler->operatorLabel = optarg; break;
        case 'o':
            compiler->setOutputName(optarg, 1);
            // The name is also kept here, since the checks after the loop need to know whether it
            // was stdout.
            output = optarg;
            haveOutput = true;
            break;
        // The flag and the mode are separate: with both -p and -P given, both flags are set but
        // the later option decides zlopMode. The same holds for -u, -U and uiMode.
        case 'p': p = 1; compiler->zlopMode = 1; break;
        case 'P': P = 1; compiler->zlopMode = 2; break;
        case 'q': setMessageLevel(1); break;
        case 'Q': setMessageLevel(2); break;
        case 'S': compiler->shaderFileName = optarg; break;
        case 't': compiler->minInputs = (int)strtol(optarg, nullptr, 10); break;
        case 'T': compiler->maxInputs = (int)strtol(optarg, nullptr, 10); break;
        case 'u': u = 1; compiler->uiMode = 1; break;
        case 'U': U = 1; compiler->uiMode = 2; break;
        case 'v': v = 1; break;
        case 'w': suppress = optarg; break;
        case 'W': suppress = ""; break;
        case 'x': x = 1; break;
        // Acts at once and ends the run, so options that follow are not read and the settings
        // gathered in locals are not applied.
        case 'X':
            compiler->exploreContext(optarg);
            destroyAll(compiler, cpp);
            return 0;
        case 'C': compiler->icon = optarg; break;
        case ':':
            letterMessage(27, optopt);
            printUsage("zcc");
        default:
            // Some letters, such as d and s, are in the option string but have no case; getopt
            // returns them as themselves. For an unknown one such as z it returns '?' and leaves
            // the letter in optopt.
            letterMessage(28, c == '?' ? optopt : c);
            printUsage("zcc");
        }
    }

    // Applied once after the loop, so the last of -w and -W on the command line decides.
    ZCC_ErrorLog::getInstance()->suppressWarnings(suppress.c_str());
    // An option that was not given leaves the compiler's field as it was; the same goes for the
    // three below.
    if (!defFile.empty())
        compiler->opDefinitionFile = defFile.c_str();
    if (!libFile.empty())
        compiler->opLibraryFile = libFile.c_str();
    if (!zlopDefFile.empty())
        compiler->zlopDefinitionFile = zlopDefFile.c_str();
    if (!zlopLibFile.empty())
        compiler->zlopLibraryFile = zlopLibFile.c_str();

    // Only the exact word stdout after -o counts here, not a run that ends up there because it has
    // no input file.
    const bool toStdout = haveOutput && output == "stdout";
    if (u && toStdout)
    {
        compiler->uiMode = 0;
        ZCC_Compiler::reportTo(2008, -1, -1, 0, "", "");
    }
    if (p && toStdout)
    {
        compiler->zlopMode = 0;
        ZCC_Compiler::reportTo(2012, -1, -1, 0, "", "");
    }
    // Tested on the option flags, not on the modes already reset above. With -p -u -o stdout all
    // three messages are therefore reported; with -P -U -o stdout only 2013 is, and uiMode stays
    // 2.
    if ((p || P) && (u || U) && toStdout)
    {
        compiler->zlopMode = 0;
        ZCC_Compiler::reportTo(2013, -1, -1, 0, "", "");
    }
    if (x)
        compiler->forceCode = 1;

    // After the loop optind is the index of the first operand.
    const int operands = argc - optind;
    // This mode takes any number of files, so it has to come before the check for a single
    // operand. The count and pointer passed on start one entry ahead of the first file: two files
    // give a count of 3.
    if (v)
    {
        printInfo("Creating dialog scripts from compiled objects\n");
        printInfo("No compiling will be done\n");
        // a file that fails makes the run fail once the others are done
        const int failed = compiler->createDialogScriptsFromCode(
            operands + 1, argv + optind - 1, "surface");
        int errors, warnings;
        compiler->getMessageCounts(errors, warnings);
        // Failed files are added to the logged errors, so either kind makes the exit status 1.
        errors += failed;
        destroyAll(compiler, cpp);
        return errors ? 1 : 0;
    }
    if (operands > 1)
        printUsage(argv[0]);

    // These pointers refer to the characters of the strings in cppArgs, which must not be changed
    // or resized while cv is in use.
    std::vector<char *> cv;
    cv.push_back(argv[0]);
    for (std::string &a : cppArgs)
        cv.push_back(&a[0]);
    // The closing null is an entry of cv but not of the count. With -DA=1 alone, cv has 4 entries
    // and setOptions is told 3.
    cv.push_back(nullptr);
    {
        // optind is a global of getopt. Restoring it ensures that argv[optind] below still names
        // the input file, whatever setOptions does with it.
        const int savedOptind = optind;
        cpp->setOptions((int)cv.size() - 1, cv.data());
        optind = savedOptind;
    }

    if (operands == 1)
    {
        const char *path = argv[optind];
        struct stat st;
        // Standard input is chosen by leaving the operand out; a dash gets the usage.
        if (!strcmp(path, "-"))
            printUsage(argv[0]);
        // a missing or unusable input is named on one line, without the usage
        if (stat(path, &st) != 0)
        {
            ZCC_Compiler::reportTo(24, -1, -1, 0, path, "");
            exit(1);
        }
        // stat succeeds on a directory, so this needs a test of its own.
        if (S_ISDIR(st.st_mode))
        {
            ZCC_Compiler::reportTo(25, -1, -1, 0, path, "");
            exit(1);
        }
        // A name set earlier by -o takes precedence over one derived from the input path.
        if (!compiler->outputBaseName.isstring())
            compiler->setOutputName(path, 0);
        compiler->sourceFileName = path;
        cpp->open(path, 0);
    }
    else
    {
        compiler->setOutputName("stdout", 0);
        ZCC_Compiler::reportTo(3000, -1, -1, 0, "", "");
        cpp->open(stdin, "stdin");
    }

    if (E)
    {
        // Set before the first character is read. The loop is left only through exit, so the
        // parser is not reached in this mode.
        setPreprocessOnly(1);
        for (;;)
        {
            int ch = readSourceChar(&sourceFileName, &sourceLine, &sourceColumn);
            if (ch == -1)
            {
                // An empty line or a byte 0xFF ends the text as well.
                cpp->close();
                exit(1);
            }
            fputc(ch, stdout);
            // Flushing each character keeps the dump in step with messages that go to stderr.
            fflush(stdout);
        }
    }

    // yyparse returns 0 on success. The parse allocations are freed either way, before the result
    // is looked at.
    const int parsed = yyparse();
    freeParseAllocations();
    if (parsed != 0)
    {
        destroyAll(compiler, cpp);
        return 1;
    }
    cpp->close();
    int errors, warnings;
    // A parse that succeeds may still have logged errors, so the exit status depends on the count
    // as well. Warnings do not affect it.
    compiler->getMessageCounts(errors, warnings);
    destroyAll(compiler, cpp);
    return errors ? 1 : 0;
}
