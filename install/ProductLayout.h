#pragma once

// The installed product, as the install makes it and the uninstall removes
// it: folders and files, by their names below the destination folder.

#include <array>
#include <string_view>

// The folders, parents first (the uninstall takes them children first).
inline constexpr std::array<std::string_view, 8> kProductFolders{
    "plugin", "videoclips", "projects", "sources", "sources\\audio", "sources\\logo", "sources\\lyrics", "sources\\video"};

// The product files once installed: what the containers unpack, under their
// final names, and a file Orlisto itself writes beside them.
inline constexpr std::array<std::string_view, 18> kProductFiles{
    "plugin\\orlfilter2.ax", "plugin\\wavdest.ax",    "plugin\\picture01.bmp",  "plugin\\picture02.bmp",
    "plugin\\editor.dll",    "plugin\\effects.dll",   "plugin\\karimport.dll",  "plugin\\logo.dll",
    "plugin\\opendlg.dll",   "plugin\\opendlga.dll",  "plugin\\transitions.dll",
    "orlisto.exe",           "orlisto.cfg",           "orlisto.chm",            "orlisto.nfo",
    "license.txt",           "readme.txt",            "release.txt"};

// The product files unpacked under a name of their own, and the names the
// install then gives them.
struct FinalName {
    std::string_view unpacked, final;
};
inline constexpr std::array<FinalName, 3> kFinalNames{
    {{"orlistot.exe", "orlisto.exe"}, {"orlisto_cfg.cfg", "orlisto.cfg"}, {"orlisto_chm.chm", "orlisto.chm"}}};

// The installation record: the product's configuration file, into which the
// install writes where it installed.
inline constexpr std::string_view kRecordName = "orlisto.cfg";

// The Start-menu shortcuts: the file of the destination each opens, its name
// (its link file is the name and ".LNK") and its arguments.
struct Shortcut {
    std::string_view target, name, arguments;
};
inline constexpr std::array<Shortcut, 5> kShortcuts{{{"orlisto.exe", "Orlisto", ""},
                                                     {"orlisto.chm", "Help", ""},
                                                     {"release.txt", "Release notes", ""},
                                                     {"readme.txt", "Readme", ""},
                                                     {"setup.exe", "Uninstall", "/u"}}};
inline constexpr std::string_view kShortcutSuffix = ".LNK";

// The distribution's files that the install copies beside the product, so
// that the installed setup program can uninstall it.
inline constexpr std::string_view kSetupProgram = "setup.exe";
inline constexpr std::array<std::string_view, 3> kSetupFiles{kSetupProgram, "orlinst.ilb", "UnzDll.dll"};
