// Where the client reads and writes on its own disk. It never writes beside its
// program: temporary, print-buffer and downloaded files go to a private work
// folder of the user (mode 0700), files the operator keeps are proposed in the
// documents folder.
#pragma once

#include <QString>

namespace hostra {

class AppPaths {
public:
    // The configuration file: the command-line text when not empty (unchanged),
    // else "Hotel.Cfg" beside the program when it exists, else
    // "Hostra/Hotel.Cfg" in the user's configuration folder. Only read.
    static QString configPath(const QString& commandLinePath = QString());
    // The configuration file the program read at start-up ("" before that):
    // other settings files are looked for in its folder.
    static void setConfigFileInUse(const QString& path);
    static QString configFileInUse();

    // The private work folder, created with mode 0700 on first use; ends without
    // a separator.
    static QString workDir();
    // A subfolder of the work folder for this run's temporary pictures.
    static QString runTempDir();
    // Removes this run's temporary pictures folder.
    static void clearRunTempDir();
    // Where a file named by record data goes: its base name (after the last
    // "\" or "/") inside the work folder, so a record never makes the client
    // write elsewhere. "" when nothing usable is left ("", "." or "..").
    static QString localFileFor(const QString& name);
    // The same, for a file this action makes: localFileFor(name) when nothing
    // is there, else a fresh empty file of its own beside it
    // ("XXXXXX-" + base name), so that no file the client did not make here
    // is overwritten or deleted. "" when neither can be had.
    static QString freshLocalFileFor(const QString& name);
    // The folder proposed for exports (the user's documents folder).
    static QString exportDir();

    // Tests point every folder below one root.
    static void setRootForTests(const QString& root);
};

}  // namespace hostra
