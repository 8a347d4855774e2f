// Unit-type views at their bounds: the row of a unit key, scale entries and their rows, and the face
// data (flags, eye entries and joints, expression entries) of a unit type value.
#include "game/data/unit_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/data/data_tables.h"
#include "game/data/table_names.h"
#include "testing/gamedata/addin_table_writer.h"

namespace {

using qhgl::test::CAddInTableWriter;
using RowFill = std::function<void(CAddInTableWriter&, uint32_t)>;

class UnitTablesTest : public ::testing::Test {
protected:
    void TearDown() override { DestroyAddInTables(); }

    // A table whose rows carry the given ids (s16 at idOffset), with the record's own stride.
    template <typename Table, typename Record>
    Table* Make(uint32_t idOffset, const std::vector<int16_t>& ids, const RowFill& fill) {
        CAddInTableWriter writer(Record::kSize);
        for (const int16_t id : ids) {
            const uint32_t row = writer.AddRow();
            writer.Set<int16_t>(row, idOffset, id);
            fill(writer, row);
        }
        m_files.push_back(writer.Build());
        Table* table = Table::CreateInstance();
        table->Bind(m_files.back().data(), static_cast<uint32_t>(m_files.back().size()));
        return table;
    }
    std::vector<std::vector<uint8_t>> m_files;
};

TEST_F(UnitTablesTest, UnitDataRowByUnitTypeIdOrCharacterAndVariant) {
    const S_UNIT_KEY byType{0, 0, 699};
    EXPECT_EQ(UnitDataTableRow(&byType), nullptr); // no table
    // Unit types 0 (character 5, variant 1) and 699 (character 369, variant 0).
    Make<UnitTypeTable, UnitTypeData>(4, {0, 699}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 6, static_cast<int16_t>(row == 0 ? 5 : 369));
        w.Set<int16_t>(row, 8, static_cast<int16_t>(row == 0 ? 1 : 0));
    });
    struct S_CASE {
        S_UNIT_KEY key;
        int32_t unitType; // -1: no row
    };
    const S_CASE cases[] = {
        {{0, 0, 699}, 699},  {{0, 0, 0}, 0},   {{0, 0, 700}, -1},  {{0, 0, 1}, -1},    {{5, 1, -1}, 0},
        {{369, 0, -1}, 699}, {{5, 0, -1}, -1}, {{370, 0, -1}, -1}, {{-1, -1, -1}, -1},
    };
    for (const S_CASE& c : cases) {
        const CUnitTypeFixData* row = UnitDataTableRow(&c.key);
        EXPECT_EQ(row != nullptr ? static_cast<int32_t>(row->GetId()) : -1, c.unitType)
            << c.key.character << ", " << c.key.variant << ", " << c.key.unitType;
    }
    EXPECT_EQ(UnitDataTableRow(nullptr), nullptr);
}

TEST_F(UnitTablesTest, ScaleEntriesAndRowsAtTheirBounds) {
    EXPECT_EQ(UnitScaleTable::GetScale(0), 1.0f); // no table: unscaled
    EXPECT_EQ(UnitScaleTable::GetScaleEntry(3), -1);
    Make<CAllUnitTypeFixData, UnitTypeData>(
        4, {3}, [](CAddInTableWriter& w, uint32_t row) { w.Set<int16_t>(row, 12, 500); });
    Make<CAllModelSideFixData, P0380_mdlaccom01>(0, {0, 500}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<int16_t>(row, 4, static_cast<int16_t>(row == 0 ? 150 : 25));
        w.Set<int16_t>(row, 20, static_cast<int16_t>(row == 0 ? 40 : -7));
    });
    EXPECT_EQ(UnitScaleTable::GetScaleEntry(3), 500);
    EXPECT_EQ(UnitScaleTable::GetScaleEntry(4), -1);
    EXPECT_FLOAT_EQ(UnitScaleTable::GetScale(0), 1.5f);
    EXPECT_FLOAT_EQ(UnitScaleTable::GetScale(UnitScaleTable::GetScaleEntry(3)), 0.25f);
    EXPECT_EQ(UnitScaleTable::GetRadius(0), 40);
    EXPECT_EQ(UnitScaleTable::GetRadius(500), -7);
    for (const int32_t entry : {-1, 1, 501}) {
        EXPECT_EQ(UnitScaleTable::GetRow(entry), nullptr) << entry;
        EXPECT_EQ(UnitScaleTable::GetScale(entry), 1.0f) << entry;
        EXPECT_EQ(UnitScaleTable::GetRadius(entry), 0) << entry;
    }
}

TEST_F(UnitTablesTest, FaceDataOfAUnitTypeValue) {
    EXPECT_EQ(UnitTypeFaceData::GetFlags(500), 0u);
    // Type 500: eyes and a secondary root; eye entries 0 (active), 299 (active), 7 (inactive), 300 (out
    // of range), 5 (no row); expressions from face-aspect id 298, two of them (298 has a row, 299 not).
    // Type 0: no flags, eye ids -1, expressions from -1.
    Make<CAllBodyModelResourceData, P0300_cgdata_bdy>(4, {0, 500}, [](CAddInTableWriter& w, uint32_t row) {
        const bool full = row == 1;
        w.Set<uint8_t>(row, 108, full ? 0x90 : 0);
        const int16_t eyes[5] = {0, 299, 7, 300, 5};
        for (uint32_t i = 0; i < 5; ++i) {
            w.Set<int16_t>(row, 8 + 2 * i, full ? eyes[i] : int16_t{-1});
        }
        w.Set<int16_t>(row, 18, static_cast<int16_t>(full ? 298 : -1));
        w.Set<uint8_t>(row, 20, 2);
    });
    Make<CAllEyeDirectionData, P0300_cgdata_eye>(0, {0, 7, 299}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint8_t>(row, 2, row == 1 ? 0 : 1);
        const int16_t joint[2][5] = {{12, -300, 300, -450, 450}, {-1, 0, 0, 0, 0}};
        for (uint32_t j = 0; j < 2; ++j) {
            for (uint32_t k = 0; k < 5; ++k) {
                w.Set<int16_t>(row, 4 + 10 * j + 2 * k, joint[j][k]);
            }
        }
    });
    Make<CAllFaceAspectData, P0300_cgdata_fac>(0, {0, 298}, [](CAddInTableWriter& w, uint32_t row) {
        w.Set<uint32_t>(row, 4, row == 1 ? 0x11u : 0u);
    });

    const uint32_t flags = UnitTypeFaceData::GetFlags(500);
    EXPECT_NE(flags & UnitTypeFaceData::kFlagEyeJoints, 0u);
    EXPECT_NE(flags & UnitTypeFaceData::kFlagSecondaryRoot, 0u);
    EXPECT_EQ(UnitTypeFaceData::GetFlags(0), 0u);
    EXPECT_EQ(UnitTypeFaceData::GetFlags(501), 0u);
    EXPECT_EQ(UnitTypeFaceData::GetFlags(-1), 0u);

    const bool usable[5] = {true, true, false, false, false};
    for (int32_t i = 0; i < UnitTypeFaceData::kEyeEntries; ++i) {
        EXPECT_EQ(UnitTypeFaceData::GetEyeEntry(500, i) != nullptr, usable[i]) << i;
        EXPECT_EQ(UnitTypeFaceData::GetEyeEntry(0, i), nullptr) << i;
    }
    EXPECT_EQ(UnitTypeFaceData::GetEyeEntry(500, 5), nullptr);
    EXPECT_EQ(UnitTypeFaceData::GetEyeEntry(500, -1), nullptr);

    S_EYE_JOINT_SPEC spec;
    const CEyeDirectionData* eye = UnitTypeFaceData::GetEyeEntry(500, 1);
    ASSERT_TRUE(UnitTypeFaceData::GetEyeJoint(eye, 0, &spec));
    EXPECT_EQ(spec.joint, 12);
    EXPECT_NEAR(spec.pitchMin, -0.5235988f, 1e-6f); // -30 degrees
    EXPECT_NEAR(spec.pitchMax, 0.5235988f, 1e-6f);
    EXPECT_NEAR(spec.yawMin, -0.7853982f, 1e-6f);
    EXPECT_NEAR(spec.yawMax, 0.7853982f, 1e-6f);
    ASSERT_TRUE(UnitTypeFaceData::GetEyeJoint(eye, 1, &spec));
    EXPECT_EQ(spec.joint, -1);
    EXPECT_FALSE(UnitTypeFaceData::GetEyeJoint(eye, 2, &spec));
    EXPECT_EQ(spec.joint, -1);
    EXPECT_FALSE(UnitTypeFaceData::GetEyeJoint(nullptr, 0, &spec));

    uint32_t expression = 99;
    ASSERT_TRUE(UnitTypeFaceData::GetExpressionFlags(500, 0, &expression));
    EXPECT_EQ(expression, UnitTypeFaceData::kExpressionNoBlinkA | UnitTypeFaceData::kExpressionNoBlinkB);
    EXPECT_FALSE(UnitTypeFaceData::GetExpressionFlags(500, 1, &expression)); // id 299: no row
    EXPECT_EQ(expression, 0u);
    EXPECT_FALSE(UnitTypeFaceData::GetExpressionFlags(500, 2, &expression)); // past the count
    EXPECT_FALSE(UnitTypeFaceData::GetExpressionFlags(500, -1, &expression));
    EXPECT_FALSE(UnitTypeFaceData::GetExpressionFlags(0, 0, &expression)); // negative first id
    EXPECT_EQ(UnitTypeFaceData::GetExpression(0, 1), nullptr);             // -1 + 1 is not a start
}

} // namespace
