// Sample game data.
#include "testing/gamedata/sample_data.h"

#include <cstdio>
#include <filesystem>

#include "game/data/addin_tables.h"
#include "game/data/data_tables.h"
#include "game/data/game_param_blocks.h"
#include "game/data/link_archive_format.h"
#include "game/data/text_tables.h"
#include "testing/gamedata/addin_table_writer.h"
#include "testing/gamedata/container_writer.h"
#include "testing/gamedata/link_archive_writer.h"
#include "testing/gamedata/param_block_writer.h"
#include "testing/gamedata/text_table_writer.h"

namespace qhgl::test {

namespace {

// Growth: characters and umbrane kinds level up every 100 x L x (L - 1) / 2 experience; stats and HP
// grow linearly.
std::vector<uint8_t> GrowthContainer(int32_t table) {
    CRecordStream stream;
    for (int level = 1; level <= 99; ++level) {
        switch (table) {
        case 0:
            stream.Repeat<uint32_t>(static_cast<uint32_t>(50 * level * (level - 1)), 117);
            stream.Put<uint8_t>(static_cast<uint8_t>(level)).Repeat<uint8_t>(0, 3);
            break;
        case 1:
        case 2:
            stream.Repeat<int16_t>(static_cast<int16_t>((table == 1 ? 100 : 30) + 9 * level), 16);
            stream.Put<uint8_t>(static_cast<uint8_t>(level)).Put<uint8_t>(0);
            break;
        default:
            stream.Repeat<int16_t>(static_cast<int16_t>(level / 2 + 1), 101);
            stream.Put<uint8_t>(static_cast<uint8_t>(level)).Put<uint8_t>(0);
            break;
        }
    }
    return BuildContainer({stream.Bytes()});
}

} // namespace

std::vector<uint8_t> BuildSampleArchive() {
    CLinkArchiveWriter archive(kLinkFileCount);
    for (int32_t language = 0; language < 8; ++language) {
        archive.AddFile(SystemTextFileIdA(language),
                        BuildSystemTextTable({{0, {"The save data is damaged. Overwrite it?"}},
                                              {13, {"QH"}},
                                              {14, {"The game could not start."}},
                                              {27, {"Yes"}},
                                              {28, {"No"}},
                                              {50, {"Error"}},
                                              {51, {"Another copy is running."}}}),
                        true);
        archive.AddFile(SystemTextFileIdB(language),
                        BuildSystemTextTable({{800, {"Quit the game?"}},
                                              {801, {"No save data was found."}},
                                              {802, {"Create save data?"}},
                                              {803, {"Continue without saving?"}},
                                              {804, {"The save data could not be written."}},
                                              {806, {"Saving..."}},
                                              {807, {"Saved."}}}),
                        true);
        archive.AddFile(CAllTextSteamFixData::kFileId + language,
                        BuildTextTable(8, 4, 2, {{800, {"Quit the game?"}}}), true);
        archive.AddFile(CAllTextSentenceFixData::kFileId + language,
                        BuildTextTable(8, 4, 2, {{484, {"Difficulty"}}, {1199, {"Loading"}}}), true);
    }
    for (int32_t table = 0; table < 9; ++table) {
        if (table == 8) {
            // Skill learning: nothing learned by level.
            CRecordStream skills;
            for (int key = 1; key <= 30; ++key) {
                skills.Repeat<int16_t>(-1, 101).Repeat<int8_t>(-1, 101).Put<uint8_t>(
                    static_cast<uint8_t>(key));
            }
            archive.AddFile(kGrowExpFileId + table, BuildContainer({skills.Bytes()}), true);
        } else {
            archive.AddFile(kGrowExpFileId + table, GrowthContainer(table), true);
        }
    }
    // Game parameter blocks: zeros but for the stick dead-zone radius.
    for (int32_t block = 0; block < CGameParamBlocks::kBlockCount; ++block) {
        std::vector<int32_t> values(static_cast<size_t>(CGameParamBlocks::kCounts[block]), 0);
        if (block == 1) {
            values[0] = kSampleDeadZoneRadius;
        }
        archive.AddFile(CGameParamBlocks::kFirstFileId + block, BuildParamBlock(values), true);
    }
    CAddInTableWriter playable(PlayableCharacterData::kSize + 30);
    for (int16_t id = 0; id < 4; ++id) {
        const uint32_t row = playable.AddRow();
        playable.Set<int16_t>(row, 0, id);
        playable.Set<int16_t>(row, 2, static_cast<int16_t>(id + 1));
        playable.Set<uint8_t>(row, 4, id == 0 ? 0x3 : 0x2);
    }
    archive.AddFile(CAllPlayableCharacterFixData::kFileId, playable.Build(), true);
    return archive.Build();
}

bool WriteSampleGameData(const std::string& root) {
    std::error_code ec;
    std::filesystem::create_directories(root + "/data/pd_ww", ec);
    if (ec) {
        return false;
    }
    const std::vector<uint8_t> image = BuildSampleArchive();
    std::FILE* file = std::fopen((root + "/data/pd_ww/LINKDATA.BIN").c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace qhgl::test
