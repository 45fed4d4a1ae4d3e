#pragma once
// The version a Windows program file carries in its version resource, read from the file's bytes.
// Setup media and Wine prefixes hold such files; nothing here runs them.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vlm::prereq {

// The four numbers of a file version: 6.0.2800.1106 is {6, 0, 2800, 1106}.
struct FileVersion {
    std::uint16_t major = 0, minor = 0, third = 0, fourth = 0;
    bool operator==(const FileVersion&) const = default;
};

// The fixed file information of the first version resource of a PE file (EXE, DLL, OCX). A file that
// is not one, has no version resource or is damaged anywhere on the way counts as version 0.0.0.0.
FileVersion peVersionOfBytes(std::string_view bytes);
FileVersion peFileVersion(const std::filesystem::path& file);

}  // namespace vlm::prereq
