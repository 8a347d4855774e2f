// The filter hooks over scripted tables: effect refusal and scaling, the sound filter's ground and
// side rules, sound-placeable substitutions, and the inline colour and button tags.
#include "app/application/app_filter_hooks.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class CProperties final : public IPropertySet {
public:
    std::map<uint32_t, int32_t> values;
    bool GetBool(uint32_t hash, bool* value) const override {
        const auto it = values.find(hash);
        return it != values.end() && ((*value = it->second != 0), true);
    }
    bool GetInt(uint32_t hash, int32_t* value) const override {
        const auto it = values.find(hash);
        return it != values.end() && ((*value = it->second), true);
    }
};

class CScriptedFilters final : public CFilterServices {
public:
    std::map<int32_t, int32_t> primary;
    std::map<int32_t, uint32_t> flags;
    int32_t decideId = 1;
    std::vector<uint32_t> pending;
    std::vector<int32_t> glyphButtons;
    int32_t PrimaryEffectEntry(int32_t id) override { return primary.count(id) != 0 ? primary[id] : -1; }
    uint32_t EffectEntryFlags(int32_t entry) override { return flags[entry]; }
    int32_t EffectEntryScale(int32_t) override { return 50; }
    void QueuePendingCue(uint32_t cue) override { pending.push_back(cue); }
    void QueueTrackCue(uint32_t cue) override { pending.push_back(cue); }
    int32_t PadDecideId() override { return decideId; }
    std::string ButtonGlyphPartName(int32_t button, int32_t, int32_t) override {
        glyphButtons.push_back(button);
        return "glyph";
    }
    bool FindTagPart(const std::string&, int32_t, STagPart* part) override {
        part->width = 10.0f;
        part->height = 10.0f;
        return true;
    }
};

class CText final : public ITagText {
public:
    uint32_t colour = 0xFF112233u;
    int32_t parts = 0;
    uint32_t GetColour() const override { return colour; }
    void SetColour(uint32_t value) override { colour = value; }
    float SizeValue(int32_t) const override { return 20.0f; }
    void DrawPart(const STagPart&, float, bool) override { ++parts; }
};

class FilterHooksTest : public ::testing::Test {
protected:
    void SetUp() override { SetFilterServices(&filters); }
    void TearDown() override { SetFilterServices(nullptr); }
    CScriptedFilters filters;
};

TEST_F(FilterHooksTest, EffectsAreRefusedOrScaledByTheirEntry) {
    CProperties track;
    track.values[0xEBC31AF7] = 1;
    float scale[3] = {2.0f, 2.0f, 2.0f};
    SEffectRequest request{&track, 7, scale, nullptr};
    EXPECT_FALSE(FilterEffect(&request)); // no entry
    filters.primary[7] = 12;
    filters.flags[12] = 1u << 6;
    EXPECT_FALSE(FilterEffect(&request)); // suppressed entry
    filters.flags[12] = 1u << 3;
    track.values[0x4DACA4C6] = 150;
    track.values[0x645988C9] = 1;
    EXPECT_TRUE(FilterEffect(&request));
    EXPECT_FLOAT_EQ(scale[0], 2.0f * 1.5f * 0.5f);
}

TEST_F(FilterHooksTest, SoundSideAndGroundRules) {
    CProperties track;
    CProperties target;
    SSoundRequest request;
    request.track = &track;
    request.target = &target;
    // Sides differ: refused.
    track.values[0x2BB6C62F] = 1;
    EXPECT_FALSE(FilterSound(&request));
    track.values.erase(0x2BB6C62F);
    // Ground cue: 15 refuses, 0 leaves the cue unchanged, 2 substitutes from the ground table.
    request.cue = 0x1116C489;
    track.values[0xCE8E4335] = 15;
    EXPECT_FALSE(FilterSound(&request));
    track.values[0xCE8E4335] = 0;
    EXPECT_TRUE(FilterSound(&request));
    EXPECT_EQ(request.substitute, 0u);
    track.values[0xCE8E4335] = 2;
    EXPECT_TRUE(FilterSound(&request));
    EXPECT_EQ(request.substitute, 0xBDD88E59u);
    // The first-use rule halves the volume while the target has not been used.
    track.values[0x13CC4921] = 1;
    request.volume = 1.0f;
    EXPECT_TRUE(FilterSound(&request));
    EXPECT_FLOAT_EQ(request.volume, 0.5f);
}

TEST_F(FilterHooksTest, SoundPlaceableSubstitutions) {
    SSoundPlaceableRequest zero{0, 0x0018D31B};
    EXPECT_FALSE(SubstituteSoundId(&zero));
    SSoundPlaceableRequest mapped{0xBBD4F6F7, 0};
    EXPECT_TRUE(SubstituteSoundId(&mapped));
    EXPECT_EQ(mapped.cue, 0x82A2F5E6u);
    SSoundPlaceableRequest silenced{0x44E86D04, 0};
    EXPECT_TRUE(SubstituteSoundId(&silenced));
    EXPECT_EQ(silenced.cue, 0x82A2F5E6u);
    SSoundPlaceableRequest pair{0x13026D48, 0x0018D31B};
    EXPECT_TRUE(SubstituteSoundId(&pair));
    EXPECT_EQ(pair.cue, 0x4506AEA3u);
    EXPECT_EQ(pair.secondary, 0x321D1476u);
    EXPECT_EQ(filters.pending, std::vector<uint32_t>({0x709FFF2F, 0x641B9B3E}));
    SSoundPlaceableRequest other{0x12345678, 0};
    EXPECT_FALSE(SubstituteSoundId(&other));
}

TEST_F(FilterHooksTest, ColourAndButtonTags) {
    CText text;
    CTextTagState tags;
    tags.OnTextTag(&text, 177, u"10,20,30,40");
    EXPECT_EQ(text.colour, 0x281E140Au);
    tags.OnTextTag(&text, 177, u"1,2,3,4"); // saved only once
    tags.OnTextTag(&text, 176, u"");
    EXPECT_EQ(text.colour, 0xFF112233u);
    // Three numbers give the saved colour.
    tags.OnTextTag(&text, 177, u"1,2,3");
    EXPECT_EQ(text.colour, 0xFF112233u);
    tags.OnTextTag(&text, 226, u"");
    EXPECT_EQ(text.colour, 0xFF0000FFu);

    filters.decideId = 1;
    tags.OnTextTag(&text, 193, u"20");
    filters.decideId = 0;
    tags.OnTextTag(&text, 193, u"20");
    EXPECT_EQ(filters.glyphButtons, std::vector<int32_t>({0, 1}));
    EXPECT_EQ(text.parts, 2);
    tags.OnTextTag(&text, 208, u"4");
    EXPECT_EQ(tags.GetStyle(), 6);
}

} // namespace
