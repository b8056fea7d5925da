/*
 * Collects shader definitions in an in-memory operator library and writes them out in one go. Each
 * entry becomes a definition plus a section of the same type name, whose bytes are themselves a
 * small index file holding the dialog script. Nothing reaches the disk until write() is called.
 */
#include "MI_Library.h"

#include <FS_IndexFile.h>
#include <FS_Writer.h>
#include <OP_OTLDefinition.h>
#include <OP_OTLLibrary.h>
#include <UT_OStrStream.h>
#include <UT_OStream.h>

#include <cerrno>
#include <cstring>
#include <ostream>

// The library is built from myPath, so myPath must stay declared before it.
MI_Library::MI_Library(const char *path)
    : myPath(path ? path : ""), myLibrary(new OP_OTLLibrary(myPath.c_str(), ""))
{
}

MI_Library::~MI_Library()
{
    delete myLibrary;
}

const std::string &
MI_Library::getLoadError() const
{
    return myLibrary->getLoadError();
}

void
MI_Library::addEntry(const char *opName, const char *label, const char *shaderType,
                     const char *dialogScript, int64 size)
{
    const std::string type = std::string("Shop/") + opName;
    // For opName "foo" this is "oplib:/Shop/foo?Shop/foo".
    const std::string index = "oplib:/" + type + "?" + type;
    OP_OTLDefinition def;
    def.setName(opName);
    def.setLabel(label);
    def.setPath(index.c_str());
    def.setOpTableName("Shop");
    def.setShaderType(shaderType);

    FS_IndexFile contents;
    contents.addSection("DialogScript", dialogScript, size);
    UT_OStrStream bytes((int)contents.guessStreamSize());
    contents.writeFile(bytes);

    myLibrary->addDefinition(def, -1);
    myLibrary->addSection(type.c_str(), bytes.str(), (int64)bytes.pcount());
    // Taking str() froze the buffer; unfreezing it after its last use lets the stream free it.
    bytes.freeze(false);
    ++myAdded;
}

bool
MI_Library::write(std::string &error)
{
    if (!UTcreateDirectoryForFile(myPath.c_str()))
    {
        error = myPath + ": " + strerror(errno);
        return false;
    }
    FS_Writer writer(myPath.c_str());
    std::ostream *os = writer.getStream();
    if (!os || !*os)
    {
        error = writer.getError();
        return false;
    }
    if (!myLibrary->writeToStream(*os) || !writer.close())
    {
        // The error is fetched before the writer is abandoned.
        error = writer.getError();
        writer.abandon();
        return false;
    }
    return true;
}
