#ifndef IMG_PLUGINLOADER_H
#define IMG_PLUGINLOADER_H

// Loads image-format plug-ins: every "*.so" along the image plug-in path
// (known path UT_IMAGE_DSO_PATH: $CORVANE_IMAGE_DSO_PATH, by default the
// "dso/fb" directory of each directory of the general path).  The first
// file of a name wins.  A plug-in exports, with unmangled names,
//
//   void CorvaneDSOVersion(const char **version);  // stores "9.0"
//   void newIMGFormat();        // makes (and so registers) its formats
//
// and takes the image library's symbols from the loading program, which
// must export them.  A plug-in built for another version is refused.
// Setting CORVANE_DISABLE_IMAGE_DSO loads none.

class UT_StringArray;

class IMG_PluginLoader
{
public:
    // Loads the plug-ins along the path once; returns the number of formats
    // they added (0 on later calls).
    static int loadPlugins();
    // Loads one plug-in file; false (with a warning) when it cannot be
    // loaded, has no entry point or was built for another version.
    static bool loadPlugin(const char *path);

    // The plug-in whose newIMGFormat is running, else null.
    static const char *getLoadingFile();
    // Paths of the plug-ins loaded so far.
    static const UT_StringArray &getLoadedPlugins();
    // The version text plug-ins must report.
    static const char *getVersion() { return "9.0"; }
};

#endif
