// Steps of resource-information loading that other readers share: record headers and database data areas.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/io/input_stream.h"
#include "engine/framework/resource_records.h"

namespace wexo {

class CEngine;

// True when all 56 bytes were read; bytes 32-35 of the record are never read.
bool ReadResourceInformationHeader(S_RESOURCE_INFORMATION_HEADER* out, qhgl::IInputStream* stream,
                                   std::uint64_t* readOut);
// Length of a path through its last '/' or '\' (0 without one).
std::uint32_t GetPathFolderLength(const std::string& path);
// Folder text with its terminator rounded up to 4, plus the header extension.
std::uint64_t GetDatabaseDataAreaSize(const std::string& path, const S_RESOURCE_DATABASE_HEADER& header);
// Copies the folder text into `area`, reads the header extension behind it and points the record at it.
bool LoadDatabaseDataArea(CEngine* engine, std::uint64_t file, const std::string& path,
                          S_RESOURCE_PACKAGE* database, std::uint8_t* area);

} // namespace wexo
