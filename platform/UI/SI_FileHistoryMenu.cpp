/*
 * Lists the remembered files of one type; getFile looks the path up again by index, so items must
 * keep the history's order.
 */
#include "SI_FileHistoryMenu.h"

#include "FS_FileHistoryManager.h"

SI_FileHistoryMenu::SI_FileHistoryMenu(int type, bool showFullPaths)
    : myType(type), myFullPaths(showFullPaths)
{
    update();
}

void
SI_FileHistoryMenu::update()
{
    clear();
    for (const std::string &path : FS_FileHistoryManager::get().getHistory(myType))
    {
        // Without full paths, a/b.txt is shown as b.txt.
        const size_t slash = path.rfind('/');
        append(myFullPaths || slash == std::string::npos ? path : path.substr(slash + 1));
    }
}

std::string
SI_FileHistoryMenu::getFile(int index) const
{
    return FS_FileHistoryManager::get().getFilenameFromList(index, myType);
}
