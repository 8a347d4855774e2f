// Resolver of resources that live in data files beside their database: identifier parsing, data-file
// handles and the cached stream through which entries are read.
#pragma once

#include <cstdint>

#include "engine/core/io/input_stream.h"
#include "engine/framework/resource_records.h"
#include "engine/framework/result.h"
#include "engine/framework/virtual_file_stream.h"

namespace wexo {

class CEngine;

class IResourceInformationSectionDataAnalyzer {
public:
    virtual ~IResourceInformationSectionDataAnalyzer() = default;
    // Records an entry's location from its identifier text (null text / length 0: empty identifier).
    virtual ResultWord AnalyzeEntry(std::uint32_t database, std::uint32_t entry, std::uint32_t key,
                                    const char* text, std::uint64_t length) = 0;
    virtual std::uint64_t GetWorkBufferSize(std::uint32_t entry) = 0;
    // A stream positioned at the entry's first byte, or null.
    virtual qhgl::IInputStream* OpenEntryStream(std::uint32_t entry, void* work, std::uint64_t workSize,
                                                qhgl::IInputStream** ownStream, std::uint64_t* consumed) = 0;
    virtual void CloseEntryStream(std::uint32_t entry, qhgl::IInputStream* stream) = 0;
    virtual bool SetEntryCount(std::uint32_t count) = 0;
    virtual void SetOpenErrorHandler(IOpenFailureHandler*) {}
    virtual bool AllocateTables() = 0;

    // The loader's names for the same operations.
    bool RegisterEntry(std::uint32_t database, std::uint32_t entry, std::uint32_t key, const char* text,
                       std::uint64_t length) {
        return IsSuccess(AnalyzeEntry(database, entry, key, text, length));
    }
    std::uint64_t GetEntryBufferSize(std::uint32_t entry) { return GetWorkBufferSize(entry); }
    void SetOpenFailureCallback(IOpenFailureHandler* handler) { SetOpenErrorHandler(handler); }
    bool Prepare() { return AllocateTables(); }
};

// Parsed identifier "offset[@size][#part][&variant]" (lowercase hex; other characters count as digit 0).
struct S_PACKAGE_LOCATION {
    std::uint64_t offset;
    std::uint64_t size;
    std::uint16_t locationWord; // variant << 12 | part; 0xFFFF = the main ".bin"
};
S_PACKAGE_LOCATION ParsePackageIdentifier(const char* text, std::uint64_t length);
// "<path>.bin", ".bin%d", ".bin_%d" or ".bin%d_%d" by the location word; false when it does not fit.
bool FormatPackageFileName(char* out, std::size_t capacity, const char* databasePath,
                           std::uint16_t locationWord);

template <std::uint32_t CacheSize>
class CPackageResourceInformationSectionDataAnalyzer final : public IResourceInformationSectionDataAnalyzer {
public:
    class CCRVFIS final : public CCachedVirtualFileInputStream<CacheSize> {
    public:
        std::uint32_t m_packageIndex = 0xFFFFFFFFu;
        std::uint16_t m_locationWord = 0xFFFF;
        std::uint16_t m_partSlot = 0xFFFF;

        bool OpenRange(std::uint32_t packageIndex, std::uint16_t locationWord, std::uint16_t partSlot,
                       CEngine* engine, std::uint64_t file, std::uint64_t offset, std::uint64_t size,
                       std::uint32_t flags, std::uint32_t fileClass);
    };

    CPackageResourceInformationSectionDataAnalyzer(CEngine* engine, std::uint32_t databaseCount,
                                                   std::uint32_t openFlags, std::uint32_t openClass,
                                                   const std::int32_t* alternativeOpen,
                                                   std::uint64_t openArgument);
    ~CPackageResourceInformationSectionDataAnalyzer() override;

    static CPackageResourceInformationSectionDataAnalyzer*
    CreateAnalyzer(CEngine* engine, std::uint32_t databaseCount, std::uint32_t openFlags,
                   std::uint32_t openClass, const std::int32_t* alternativeOpen, std::uint64_t openArgument);
    static void DestroyAnalyzer(CPackageResourceInformationSectionDataAnalyzer* analyzer);

    ResultWord AnalyzeEntry(std::uint32_t database, std::uint32_t entry, std::uint32_t key, const char* text,
                            std::uint64_t length) override;
    std::uint64_t GetWorkBufferSize(std::uint32_t) override { return 0; }
    qhgl::IInputStream* OpenEntryStream(std::uint32_t entry, void* work, std::uint64_t workSize,
                                        qhgl::IInputStream** ownStream, std::uint64_t* consumed) override;
    void CloseEntryStream(std::uint32_t entry, qhgl::IInputStream* stream) override;
    bool SetEntryCount(std::uint32_t count) override;
    void SetOpenErrorHandler(IOpenFailureHandler* handler) override { m_openErrorHandler = handler; }
    bool AllocateTables() override;
    virtual bool AdjustEntryLocation(std::uint32_t, std::uint32_t*, std::uint64_t*, std::uint64_t*,
                                     std::uint16_t*) {
        return true;
    }
    virtual bool OnTablesAllocated() { return true; }

    // Handle of the package file for a location; reports the part-file slot (0xFFFF for the main file).
    std::uint64_t GetPackageFile(std::uint32_t database, std::uint16_t locationWord, std::uint16_t* partSlot);

    std::uint32_t m_word0 = 0;
    std::uint32_t m_databaseCount;
    std::uint32_t m_entryCount = 0;
    std::uint32_t m_partSlotCount = 3;
    std::uint32_t m_ringCursor = 0;
    std::uint32_t m_openFlags;
    std::uint32_t m_openClass;
    CEngine* m_engine;
    std::uint64_t* m_mainHandles = nullptr;
    std::uint64_t* m_offsets = nullptr;
    std::uint64_t* m_sizes = nullptr;
    std::uint16_t* m_locationWords = nullptr;
    std::uint64_t* m_partHandles = nullptr;
    std::int32_t* m_useCounts = nullptr;
    std::uint32_t* m_ring = nullptr;
    const std::int32_t* m_alternativeOpen;
    std::uint64_t m_openArgument;
    IOpenFailureHandler* m_openErrorHandler = nullptr;
    CCRVFIS m_stream;

private:
    std::uint64_t OpenPackage(const char* name);
    void EvictSlot(std::uint32_t slot);
    bool DatabasePath(std::uint32_t database, char* out, std::size_t capacity);
};

extern template class CPackageResourceInformationSectionDataAnalyzer<262144>;
using CPackageAnalyzer = CPackageResourceInformationSectionDataAnalyzer<262144>;

} // namespace wexo
