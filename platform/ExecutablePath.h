// Stand-in for the module-file-name lookup: folders of the running program
// and of the module that holds a given function.
#pragma once

#include <string>

// Folder of the running executable, with a trailing separator (the
// platform's own: '/', or '\\' on Windows); empty on failure. UTF-8.
std::string ExecutableFolder();

// Folder of the shared object (or executable) that contains `address`, with a
// trailing separator; empty on failure. UTF-8.
std::string ModuleFolderOf(const void *address);
