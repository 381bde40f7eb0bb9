#pragma once

// Zips made by Python's zipfile, a writer independent of the game's own.
#include <string>
#include <utility>
#include <vector>

#include "support/ShellCommand.h"
#include "support/TempFolder.h"

namespace TestSupport {

// A zip at zipPath of the entries (the name in the zip, the file holding its
// bytes); its bytes, "" when it could not be written.
inline std::string zipOf(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string command = "python3 -c 'import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED)\n"
                          "for i in range(2, len(sys.argv), 2): z.write(sys.argv[i + 1], sys.argv[i])\n"
                          "z.close()' '" +
                          zipPath + "'";
    for (const auto& [name, file] : entries) command += " '" + name + "' '" + file + "'";
    std::string out;
    if (ShellCommand::run(command + " 2>&1", out) != 0) return std::string();
    return readFileBytes(zipPath);
}

} // namespace TestSupport
