// Start and stop of the game-file threads (reader, writer, background-read worker) over the packed main
// archive, and the archive reads by file id that the game calls.
#pragma once

#include <cstdint>
#include <string>

namespace qhgl {
class IMemoryAllocator;
}
class CFileReader;
class CFileWriter;

// Where the game finds its packed archive, relative to the working directory.
inline constexpr const char* kLinkArchivePath = "data/pd_ww/LINKDATA.BIN";

// Opens the archive at kLinkArchivePath with its index and starts "FileReader", "FileWriter" and
// "BackRead"; false (nothing left running) when the archive cannot be opened or a thread cannot start.
bool StartFileThreads();
bool StartFileThreadsAt(const std::string& archivePath);
// Stops the threads (the background-read worker first) and closes the archive.
void StopFileThreads();

CFileReader* GetFileReader();
CFileWriter* GetFileWriter();

// Reads a file of the archive (see CFileReader::ReadFile); null without a reader.
void* ReadLinkFile(int32_t fileId, void* buffer, uint64_t offset, uint64_t count,
                   qhgl::IMemoryAllocator* allocator);
// Unpacked size of a file; 0 for no file and without a reader.
uint32_t GetLinkFileSize(int32_t fileId);
// The game-file system's abort flag (set while the file threads stop).
bool IsGameFileAborted();
