// The in-place data tables of the game: id types, row record structs, row classes and table classes,
// with the archive file id each table is loaded from.
#pragma once

#include <cstdint>

#include "game/data/addin_table.h"
#include "game/data/grouped_ids.h"
#include "game/data/lineup.h"
#include "game/data/singleton.h"
#include "game/data/sorted_index.h"
#include "platform/kernel/critical_section.h"

// Id types of the tables (opaque: their values come from the data).
enum ACTION_CAMERA_ID : int32_t;
enum E_ACCESSORY_ID : int32_t;
enum E_ACCESS_POINT_PARAM_ID : int32_t;
enum E_AGIT_ID : int32_t;
enum E_ALGO_ID : int32_t;
enum E_ARMOR_ID : int32_t;
enum E_BAND_ID : int32_t;
enum E_BAND_LEVEL : int32_t;
enum E_BAND_PANEL_ID : int32_t;
enum E_BATTLE_COMMON_GROUP_ID : int32_t;
enum E_BATTLE_COMMON_PLACE_FIX_ID : int32_t;
enum E_BODY_MODEL_ID : int32_t;
enum E_BONUS_TYPE : int32_t;
enum E_CAMERA_POS_ID : int32_t;
enum E_CAMERA_POS_SET_ID : int32_t;
enum E_CAMPINGCAR_ITEM_ID : int32_t;
enum E_CHANGE_BATTLE_BGM_ID : int32_t;
enum E_CITY_ID : int32_t;
enum E_COMMAND_GUIDE_ID : int32_t;
enum E_CONDITION_ID : int32_t;
enum E_CONDITION_TYPE_ID : int32_t;
enum E_CONDMES_ID : int32_t;
enum E_CUTIN_HELP_ID : int32_t;
enum E_DIFFICULTY_ID : int32_t;
enum E_EFFECT_COLOR_ID : int32_t;
enum E_ENV_FILTER_ID : int32_t;
enum E_ENV_FILTER_SET_ID : int32_t;
enum E_ENV_SET_ID : int32_t;
enum E_EYE_DIRECTION_ID : int32_t;
enum E_FACE_ASPECT_ID : int32_t;
enum E_FACE_EXPRESS_ID : int32_t;
enum E_GAME_CHAPTER_ID : int32_t;
enum E_GAYAGROUP_ID : int32_t;
enum E_GAYAMES_ID : int32_t;
enum E_GAYAVOICEGROUP_ID : int32_t;
enum E_GENERAL_SPEECH_CATEGORY_ID : int32_t;
enum E_GENERAL_SPEECH_ID : int32_t;
enum E_GENERAL_SPEECH_SET_FLOW_ID : int32_t;
enum E_GENERAL_SPEECH_SET_GROUP_ID : int32_t;
enum E_GENERAL_SPEECH_SET_ID : int32_t;
enum E_GIMMICK_GROUP_ID : int32_t;
enum E_GUN_ID : int32_t;
enum E_HACKING_BATTLE_BONUS : int32_t;
enum E_HACKING_BATTLE_BONUS_CATEGORY : int32_t;
enum E_ITEM_ID : int32_t;
enum E_ITEM_MODEL_ID : int32_t;
enum E_ITEM_POINT_ID : int32_t;
enum E_ITEM_SHOP_ID : int32_t;
enum E_KEY_GUIDE_TYPE : int32_t;
enum E_MAIN_MENU_LAYER_ID : int32_t;
enum E_MINIMAP_ID : int32_t;
enum E_MOB_BAGGAGE_PATTERN_ID : int32_t;
enum E_MOB_GENERATOR_ID : int32_t;
enum E_MOB_POINT_ID : int32_t;
enum E_MOB_SET_ID : int32_t;
enum E_MODEL_DIRECTION_ID : int32_t;
enum E_MODEL_SIDE_ID : int32_t;
enum E_MOUSE_POINT_PANE_ID : int32_t;
enum E_MOVIE_ID : int32_t;
enum E_NPC_POSITION_PATTERN : int32_t;
enum E_PARTS_MODEL_ID : int32_t;
enum E_PLAYABLE_CHARACTER_ID : int32_t;
enum E_PLAYING_REWARD_ID : int32_t;
enum E_PRIVILEGE_ID : int32_t;
enum E_RECIPE_ID : int32_t;
enum E_REQUEST_ID : int32_t;
enum E_REQUEST_TERMS_ID : int32_t;
enum E_RESIST_ID : int32_t;
enum E_REWARD_ID : int32_t;
enum E_RIM_TYPE : int32_t;
enum E_RUNAWAY_BOSS_PLACE_ID : int32_t;
enum E_SAFE_ROOM_ID : int32_t;
enum E_SEARCH_LIGHT_ID : int32_t;
enum E_SEQUENCE_EVENT_ID : int32_t;
enum E_SHAKE_ID : int32_t;
enum E_SHOP_CLERK_ID : int32_t;
enum E_SHOP_NAME_ID : int32_t;
enum E_SHORTCUT_ID : int32_t;
enum E_SKILL_ID : int32_t;
enum E_SKILL_INHERIT_TYPE : int32_t;
enum E_SNSGROUP_ID : int32_t;
enum E_SNSMEMBER_ID : int32_t;
enum E_SNSMES_ID : int32_t;
enum E_SPEECH_TALK_ID : int32_t;
enum E_STAGE_CONNECT_ID : int32_t;
enum E_STAGE_ID : int32_t;
enum E_STAGE_SECTION_ID : int32_t;
enum E_STILL_PACK_ID : int32_t;
enum E_STORY_DATA_ID : int32_t;
enum E_SYSTEM_TALK_ID : int32_t;
enum E_TREASURE_ID : int32_t;
enum E_UMBRANE_ID : int32_t;
enum E_UNION_UMBRANE_ID : int32_t;
enum E_UNITTYPE_DATA_ID : int32_t;
enum E_UNIT_PARAM_ID : int32_t;
enum E_WARP_TORII_ID : int32_t;
enum E_WEAPON_ID : int32_t;
enum E_WEAPON_MODEL_ID : int32_t;
enum E_WEAPON_PATTERN_CHANGE_ID : int32_t;
enum E_WEAPON_PATTERN_ID : int32_t;
enum GIMMICK_TYPE : int32_t;
enum TEXTSENTENCE_STR_ID : int32_t;
enum TEXTSTEAM_STR_ID : int32_t;
enum TEXTUREPACK_STR_ID : int32_t;

// Row record structs: kSize is the number of bytes of a record that the game reads; the stride of a
// table file must be at least that. The fields are read through the row classes.
struct P0033_accessory01 {
    static constexpr uint32_t kSize = 14;
};
struct P0550_accesspoint01 {
    static constexpr uint32_t kSize = 2;
};
struct P0350_cameradata04 {
    static constexpr uint32_t kSize = 2;
};
struct P0521_agit {
    static constexpr uint32_t kSize = 2;
};
struct P0670_FaceConvert00 {
    static constexpr uint32_t kSize = 2;
};
struct P0670_FaceConvert01 {
    static constexpr uint32_t kSize = 2;
};
struct P0250_algo {
    static constexpr uint32_t kSize = 2;
};
struct P0032_armor01 {
    static constexpr uint32_t kSize = 18;
};
struct P0070_band01 {
    static constexpr uint32_t kSize = 14;
};
struct P0070_band02 {
    static constexpr uint32_t kSize = 8;
};
struct P0070_band03 {
    static constexpr uint32_t kSize = 44;
};
struct P0204_battle_boss_place {
    static constexpr uint32_t kSize = 15;
};
struct P0205_battle_common_group {
    static constexpr uint32_t kSize = 36;
};
struct P0204_battle_common_place {
    static constexpr uint32_t kSize = 4;
};
struct P0300_cgdata_bdy {
    static constexpr uint32_t kSize = 112;
};
struct P0311_addeffect01 {
    static constexpr uint32_t kSize = 4;
};
struct P0202_battle01 {
    static constexpr uint32_t kSize = 38;
};
struct P0201_chapter01 {
    static constexpr uint32_t kSize = 43;
};
struct P0350_cameradata01 {
    static constexpr uint32_t kSize = 2;
};
struct P0350_cameradata02 {
    static constexpr uint32_t kSize = 2;
};
struct P0531_gimmick_campingcar_interior_item {
    static constexpr uint32_t kSize = 13;
};
struct P0740_changebattlebgm01 {
    static constexpr uint32_t kSize = 2;
};
struct P0660_commandguide {
    static constexpr uint32_t kSize = 5;
};
struct P0320_condition01 {
    static constexpr uint32_t kSize = 34;
};
struct P0320_condition02 {
    static constexpr uint32_t kSize = 10;
};
struct P0830_transfer {
    static constexpr uint32_t kSize = 2;
};
struct P0603_cutin_direction {
    static constexpr uint32_t kSize = 2;
};
struct P0640_cutin_eye {
    static constexpr uint32_t kSize = 2;
};
struct P0004_cutinhelp {
    static constexpr uint32_t kSize = 12;
};
struct P0210_datesitu01 {
    static constexpr uint32_t kSize = 2;
};
struct P0090_difficulty01 {
    static constexpr uint32_t kSize = 18;
};
struct dlcdata {
    static constexpr uint32_t kSize = 7;
};
struct P0702_direction03 {
    static constexpr uint32_t kSize = 5;
};
struct P0760_movieenglishcaptioncue {
    static constexpr uint32_t kSize = 2;
};
struct P0560_envset01 {
    static constexpr uint32_t kSize = 2;
};
struct P0300_cgdata_eye {
    static constexpr uint32_t kSize = 24;
};
struct P0640_eye_mouse {
    static constexpr uint32_t kSize = 2;
};
struct P0300_cgdata_fac {
    static constexpr uint32_t kSize = 8;
};
struct P0610_filter01 {
    static constexpr uint32_t kSize = 2;
};
struct P0610_filter02 {
    static constexpr uint32_t kSize = 2;
};
struct P0008_txtgaya {
    static constexpr uint32_t kSize = 20;
};
struct P0008_txtgaya_group {
    static constexpr uint32_t kSize = 56;
};
struct P0008_txtgaya_voice {
    static constexpr uint32_t kSize = 12;
};
struct P0360_general_speech04 {
    static constexpr uint32_t kSize = 22;
};
struct P0002_txtspeech_n02 {
    static constexpr uint32_t kSize = 8;
};
struct P0360_general_speech01 {
    static constexpr uint32_t kSize = 4;
};
struct P0360_general_speech02 {
    static constexpr uint32_t kSize = 4;
};
struct P0360_general_speech03 {
    static constexpr uint32_t kSize = 2;
};
struct P0002_txtspeech_t02 {
    static constexpr uint32_t kSize = 6;
};
struct P0532_gimmickaccess {
    static constexpr uint32_t kSize = 2;
};
struct P0530_gimmicktype01 {
    static constexpr uint32_t kSize = 76;
};
struct P0535_gimmickusecontrol {
    static constexpr uint32_t kSize = 2;
};
struct P0206_goal_connect {
    static constexpr uint32_t kSize = 2;
};
struct P0206_goal_section_connect {
    static constexpr uint32_t kSize = 2;
};
struct P0031_weapon02 {
    static constexpr uint32_t kSize = 2;
};
struct P0241_HackingBattleBonus02 {
    static constexpr uint32_t kSize = 5;
};
struct P0241_HackingBattleBonus01 {
    static constexpr uint32_t kSize = 9;
};
struct P0030_item01 {
    static constexpr uint32_t kSize = 38;
};
struct P0531_gimmick_item_point {
    static constexpr uint32_t kSize = 5;
};
struct P0060_itemshop01 {
    static constexpr uint32_t kSize = 10;
};
struct P0522_jail {
    static constexpr uint32_t kSize = 2;
};
struct P0620_keyguidetype01 {
    static constexpr uint32_t kSize = 2;
};
struct P0604_ui_layer01 {
    static constexpr uint32_t kSize = 5;
};
struct P0630_minimap {
    static constexpr uint32_t kSize = 2;
};
struct P0540_mobgenerator02 {
    static constexpr uint32_t kSize = 2;
};
struct P0540_mobgenerator04 {
    static constexpr uint32_t kSize = 2;
};
struct P0540_mobgenerator05 {
    static constexpr uint32_t kSize = 2;
};
struct P0540_mobgenerator03 {
    static constexpr uint32_t kSize = 2;
};
struct P0540_mobgenerator01 {
    static constexpr uint32_t kSize = 2;
};
struct P0540_mobgenerator06 {
    static constexpr uint32_t kSize = 2;
};
struct P0702_direction01 {
    static constexpr uint32_t kSize = 2;
};
struct P0300_cgdata_obj {
    static constexpr uint32_t kSize = 7;
};
struct P0300_cgdata_prt {
    static constexpr uint32_t kSize = 2;
};
struct P0300_cgdata_wpn {
    static constexpr uint32_t kSize = 2;
};
struct P0380_mdlaccom01 {
    static constexpr uint32_t kSize = 22;
};
struct P4000_mouse_point {
    static constexpr uint32_t kSize = 2;
};
struct P0040_movie02 {
    static constexpr uint32_t kSize = 6;
};
struct P0012_txtmoviecaption {
    static constexpr uint32_t kSize = 6;
};
struct P0040_movie01 {
    static constexpr uint32_t kSize = 3;
};
struct P0040_movie03 {
    static constexpr uint32_t kSize = 2;
};
struct P0240_NPCPositionPattern01 {
    static constexpr uint32_t kSize = 22;
};
struct PlayableCharacterData {
    static constexpr uint32_t kSize = 5;
};
struct P0022_playingreward01 {
    static constexpr uint32_t kSize = 6;
};
struct privilegedata {
    static constexpr uint32_t kSize = 64;
};
struct P0002_txtspeech_n03 {
    static constexpr uint32_t kSize = 18;
};
struct P0002_txtspeech_t03 {
    static constexpr uint32_t kSize = 6;
};
struct P0034_dish01 {
    static constexpr uint32_t kSize = 37;
};
struct P0100_request01 {
    static constexpr uint32_t kSize = 32;
};
struct P0100_request02 {
    static constexpr uint32_t kSize = 20;
};
struct P0330_tolerance01 {
    static constexpr uint32_t kSize = 42;
};
struct P0230_reward01 {
    static constexpr uint32_t kSize = 78;
};
struct P0702_direction02 {
    static constexpr uint32_t kSize = 2;
};
struct P0520_saferoom01 {
    static constexpr uint32_t kSize = 18;
};
struct P0650_screenlayout {
    static constexpr uint32_t kSize = 2;
};
struct P0531_gimmick_search_light {
    static constexpr uint32_t kSize = 1;
};
struct P0410_sequencecharacterinfo_n01 {
    static constexpr uint32_t kSize = 86;
};
struct P0400_sequenceevent_n01 {
    static constexpr uint32_t kSize = 2;
};
struct P0440_sequenceexpression_n01 {
    static constexpr uint32_t kSize = 2;
};
struct P0440_sequenceexpression_n02 {
    static constexpr uint32_t kSize = 10;
};
struct P0410_sequencecharacterinfo_n02 {
    static constexpr uint32_t kSize = 27;
};
struct P0420_sequencesubevent_n01 {
    static constexpr uint32_t kSize = 2;
};
struct P0430_sequenceumbraneinfo_n01 {
    static constexpr uint32_t kSize = 12;
};
struct P0340_shake01 {
    static constexpr uint32_t kSize = 27;
};
struct P0350_cameradata03 {
    static constexpr uint32_t kSize = 2;
};
struct P0061_shop01 {
    static constexpr uint32_t kSize = 2;
};
struct P0523_shortcut01 {
    static constexpr uint32_t kSize = 18;
};
struct P0210_datesitu02 {
    static constexpr uint32_t kSize = 2;
};
struct P0310_skill01 {
    static constexpr uint32_t kSize = 31;
};
struct P0310_skill02 {
    static constexpr uint32_t kSize = 6;
};
struct P0003_txtsns_group {
    static constexpr uint32_t kSize = 2;
};
struct P0003_txtsns_member {
    static constexpr uint32_t kSize = 2;
};
struct P0003_txtsns {
    static constexpr uint32_t kSize = 8;
};
struct P0002_txtspeech_n01 {
    static constexpr uint32_t kSize = 18;
};
struct P0002_txtspeech_t01 {
    static constexpr uint32_t kSize = 6;
};
struct P0203_stagechapter01 {
    static constexpr uint32_t kSize = 2;
};
struct P0510_stgconnect02 {
    static constexpr uint32_t kSize = 26;
};
struct P0510_stgconnect01 {
    static constexpr uint32_t kSize = 12;
};
struct P0500_stage01 {
    static constexpr uint32_t kSize = 39;
};
struct P0515_stg_obj_eff01 {
    static constexpr uint32_t kSize = 2;
};
struct P0505_stgsection01 {
    static constexpr uint32_t kSize = 18;
};
struct P0601_stillpack_convert {
    static constexpr uint32_t kSize = 2;
};
struct P0200_story01 {
    static constexpr uint32_t kSize = 2;
};
struct P0011_txtsystem_n01 {
    static constexpr uint32_t kSize = 18;
};
struct P0011_txtsystem_t01 {
    static constexpr uint32_t kSize = 6;
};
struct P0013_txtcondition01 {
    static constexpr uint32_t kSize = 6;
};
struct P0005_txtgoal {
    static constexpr uint32_t kSize = 18;
};
struct P0009_txtrequest {
    static constexpr uint32_t kSize = 50;
};
struct P0001_txtsentence01 {
    static constexpr uint32_t kSize = 6;
};
struct P4001_txt_steam {
    static constexpr uint32_t kSize = 6;
};
struct P0602_texturepack {
    static constexpr uint32_t kSize = 6;
};
struct P0000_txtword_2 {
    static constexpr uint32_t kSize = 38;
};
struct P0000_txtword_1 {
    static constexpr uint32_t kSize = 354;
};
struct P0232_treasure {
    static constexpr uint32_t kSize = 10;
};
struct P0050_trophy01 {
    static constexpr uint32_t kSize = 5;
};
struct P0080_tutorial {
    static constexpr uint32_t kSize = 2;
};
struct UmbraneData {
    static constexpr uint32_t kSize = 24;
};
struct P0021_umbrane_union {
    static constexpr uint32_t kSize = 2;
};
struct P0010_unit_param {
    static constexpr uint32_t kSize = 43;
};
struct UnitTypeData {
    static constexpr uint32_t kSize = 38;
};
struct P0730_voicepattern02 {
    static constexpr uint32_t kSize = 42;
};
struct P0730_voicepattern01 {
    static constexpr uint32_t kSize = 30;
};
struct P0531_gimmick_warp_torii {
    static constexpr uint32_t kSize = 2;
};
struct P0031_weapon01 {
    static constexpr uint32_t kSize = 30;
};
struct P0300_cgdata_wpc {
    static constexpr uint32_t kSize = 34;
};
struct P0300_cgdata_wpp {
    static constexpr uint32_t kSize = 20;
};

// Interface of the three talk row classes (fields their records share).
class ITalkFixDataConvCommon {
public:
    virtual ~ITalkFixDataConvCommon() = default;
    // The line has a next line (s16 at 12 not negative).
    virtual bool HasNext() const = 0;
    virtual int32_t GetNextId() const = 0;
    virtual int32_t GetSecondaryId() const = 0;
    virtual int32_t GetKind() const = 0;
    virtual int32_t GetKindParam() const = 0;
};

template <typename Id, typename Record> class CModelResourceData : public IAddInDataBase<Record, Id> {
public:
    Id GetId() const override { return static_cast<Id>(this->template Field<int16_t>(0)); }
};

template <typename Row, typename Id, int Capacity>
class CAllModelResourceData : public IAllAddInDataBase<Row, Id, Capacity, Capacity>,
                              public ISingleton<CAllModelResourceData<Row, Id, Capacity>> {
public:
    const char* GetClassName() const override { return "CAllModelResourceData"; }
    virtual int32_t GetConstantValue() const { return 16; }
};

class CAccessoryFixData : public IAddInDataBase<P0033_accessory01, E_ACCESSORY_ID> {
public:
    E_ACCESSORY_ID GetId() const override { return static_cast<E_ACCESSORY_ID>(Field<int16_t>(8)); }
};
class CAccessPointFixData : public IAddInDataBase<P0550_accesspoint01, E_ACCESS_POINT_PARAM_ID> {
public:
    E_ACCESS_POINT_PARAM_ID GetId() const override {
        return static_cast<E_ACCESS_POINT_PARAM_ID>(Field<int16_t>(0));
    }
};
class CActionCameraFixData : public IAddInDataBase<P0350_cameradata04, ACTION_CAMERA_ID> {
public:
    ACTION_CAMERA_ID GetId() const override { return static_cast<ACTION_CAMERA_ID>(Field<int16_t>(0)); }
};
class CAgitFixData : public IAddInDataBase<P0521_agit, E_AGIT_ID> {
public:
    E_AGIT_ID GetId() const override { return static_cast<E_AGIT_ID>(Field<int16_t>(0)); }
};
class CAgitStillConvertFixData : public IAddInDataBase<P0670_FaceConvert00, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CAgitStillFaceConvertFixData : public IAddInDataBase<P0670_FaceConvert01, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CAlgoFixData : public IAddInDataBase<P0250_algo, E_ALGO_ID> {
public:
    E_ALGO_ID GetId() const override { return static_cast<E_ALGO_ID>(Field<int16_t>(0)); }
};
class CArmorFixData : public IAddInDataBase<P0032_armor01, E_ARMOR_ID> {
public:
    E_ARMOR_ID GetId() const override { return static_cast<E_ARMOR_ID>(Field<int16_t>(8)); }
};
class CBandFixData : public IAddInDataBase<P0070_band01, E_BAND_ID> {
public:
    E_BAND_ID GetId() const override { return static_cast<E_BAND_ID>(Field<int16_t>(0)); }
};
class CBandLevelFixData : public IAddInDataBase<P0070_band02, E_BAND_LEVEL> {
public:
    E_BAND_LEVEL GetId() const override { return static_cast<E_BAND_LEVEL>(Field<int16_t>(4)); }
};
class CBandPanelFixData : public IAddInDataBase<P0070_band03, E_BAND_PANEL_ID> {
public:
    E_BAND_PANEL_ID GetId() const override { return static_cast<E_BAND_PANEL_ID>(Field<int16_t>(0)); }
};
class CBattleBossPlaceFixData : public IAddInDataBase<P0204_battle_boss_place, E_RUNAWAY_BOSS_PLACE_ID> {
public:
    E_RUNAWAY_BOSS_PLACE_ID GetId() const override {
        return static_cast<E_RUNAWAY_BOSS_PLACE_ID>(Field<int8_t>(14));
    }
};
// A battle common group: its two values and five members (character, variant, two bytes at 6 + 6k).
class CBattleCommonGroupFixData : public ILineupGroup,
                                  public IAddInDataBase<P0205_battle_common_group, E_BATTLE_COMMON_GROUP_ID> {
public:
    E_BATTLE_COMMON_GROUP_ID GetId() const override {
        return static_cast<E_BATTLE_COMMON_GROUP_ID>(Field<int16_t>(0));
    }
    void OnBind() override;
    int32_t GetGroupValueA() const override { return Field<int16_t>(2); }
    int32_t GetGroupValueB() const override { return Field<int16_t>(4); }
    const ILineupBelong* GetBelong(uint32_t index) const override {
        return index < 5 ? &m_members[index] : nullptr;
    }

private:
    CFixLineupBelong m_members[5];
};
class CBattleCommonPlaceFixData
    : public IAddInDataBase<P0204_battle_common_place, E_BATTLE_COMMON_PLACE_FIX_ID> {
public:
    E_BATTLE_COMMON_PLACE_FIX_ID GetId() const override {
        return static_cast<E_BATTLE_COMMON_PLACE_FIX_ID>(Field<int16_t>(0));
    }
};
class CBodyModelResourceData : public IAddInDataBase<P0300_cgdata_bdy, E_BODY_MODEL_ID> {
public:
    E_BODY_MODEL_ID GetId() const override { return static_cast<E_BODY_MODEL_ID>(Field<int16_t>(4)); }
};
class CBonusFixData : public IAddInDataBase<P0311_addeffect01, E_BONUS_TYPE> {
public:
    E_BONUS_TYPE GetId() const override { return static_cast<E_BONUS_TYPE>(Field<int16_t>(0)); }
};
class CBtlFixData : public IAddInDataBase<P0202_battle01, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(16)); }
};
class CBtlSnFixData : public IAddInDataBase<P0201_chapter01, E_GAME_CHAPTER_ID> {
public:
    E_GAME_CHAPTER_ID GetId() const override { return static_cast<E_GAME_CHAPTER_ID>(Field<int16_t>(0)); }
};
class CCameraPosFixData : public IAddInDataBase<P0350_cameradata01, E_CAMERA_POS_ID> {
public:
    E_CAMERA_POS_ID GetId() const override { return static_cast<E_CAMERA_POS_ID>(Field<int16_t>(0)); }
};
class CCameraPosSetFixData : public IAddInDataBase<P0350_cameradata02, E_CAMERA_POS_SET_ID> {
public:
    E_CAMERA_POS_SET_ID GetId() const override { return static_cast<E_CAMERA_POS_SET_ID>(Field<int16_t>(0)); }
};
class CCampingCarItemFixData
    : public IAddInDataBase<P0531_gimmick_campingcar_interior_item, E_CAMPINGCAR_ITEM_ID> {
public:
    E_CAMPINGCAR_ITEM_ID GetId() const override {
        return static_cast<E_CAMPINGCAR_ITEM_ID>(Field<int8_t>(12));
    }
};
class CChangeBattleBGMFixData : public IAddInDataBase<P0740_changebattlebgm01, E_CHANGE_BATTLE_BGM_ID> {
public:
    E_CHANGE_BATTLE_BGM_ID GetId() const override {
        return static_cast<E_CHANGE_BATTLE_BGM_ID>(Field<int16_t>(0));
    }
};
class CCommandGuideFixData : public IAddInDataBase<P0660_commandguide, E_COMMAND_GUIDE_ID> {
public:
    E_COMMAND_GUIDE_ID GetId() const override { return static_cast<E_COMMAND_GUIDE_ID>(Field<int16_t>(0)); }
};
class CConditionData : public IAddInDataBase<P0320_condition01, E_CONDITION_ID> {
public:
    E_CONDITION_ID GetId() const override { return static_cast<E_CONDITION_ID>(Field<int16_t>(0)); }
};
class CConditionTypeData : public IAddInDataBase<P0320_condition02, E_CONDITION_TYPE_ID> {
public:
    E_CONDITION_TYPE_ID GetId() const override { return static_cast<E_CONDITION_TYPE_ID>(Field<int16_t>(0)); }
};
class CConvertSE : public IAddInDataBase<P0830_transfer, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CCutInDirectionFixData : public IAddInDataBase<P0603_cutin_direction, E_STILL_PACK_ID> {
public:
    E_STILL_PACK_ID GetId() const override { return static_cast<E_STILL_PACK_ID>(Field<int16_t>(0)); }
};
class CCutInEyeFixData : public IAddInDataBase<P0640_cutin_eye, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CCutInHelpTextFixData : public IAddInDataBase<P0004_cutinhelp, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CDateSituationFixData : public IAddInDataBase<P0210_datesitu01, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CDifficultyFixData : public IAddInDataBase<P0090_difficulty01, E_DIFFICULTY_ID> {
public:
    E_DIFFICULTY_ID GetId() const override { return static_cast<E_DIFFICULTY_ID>(Field<int16_t>(0)); }
};
class CDlcFixData : public IAddInDataBase<dlcdata, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int8_t>(6)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CEffectColorFixData : public IAddInDataBase<P0702_direction03, E_EFFECT_COLOR_ID> {
public:
    E_EFFECT_COLOR_ID GetId() const override { return static_cast<E_EFFECT_COLOR_ID>(Field<int16_t>(0)); }
};
class CENMovieCaptionCueData : public IAddInDataBase<P0760_movieenglishcaptioncue, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CEnvSetFixData : public IAddInDataBase<P0560_envset01, E_ENV_SET_ID> {
public:
    E_ENV_SET_ID GetId() const override { return static_cast<E_ENV_SET_ID>(Field<int16_t>(0)); }
};
class CEyeDirectionData : public IAddInDataBase<P0300_cgdata_eye, E_EYE_DIRECTION_ID> {
public:
    E_EYE_DIRECTION_ID GetId() const override { return static_cast<E_EYE_DIRECTION_ID>(Field<int16_t>(0)); }
};
class CEyeMouseFixData : public IAddInDataBase<P0640_eye_mouse, E_STILL_PACK_ID> {
public:
    E_STILL_PACK_ID GetId() const override { return static_cast<E_STILL_PACK_ID>(Field<int16_t>(0)); }
};
class CFaceAspectData : public IAddInDataBase<P0300_cgdata_fac, E_FACE_ASPECT_ID> {
public:
    E_FACE_ASPECT_ID GetId() const override { return static_cast<E_FACE_ASPECT_ID>(Field<int16_t>(0)); }
};
class CFilterFixData : public IAddInDataBase<P0610_filter01, E_ENV_FILTER_ID> {
public:
    E_ENV_FILTER_ID GetId() const override { return static_cast<E_ENV_FILTER_ID>(Field<int16_t>(0)); }
};
class CFilterSetFixData : public IAddInDataBase<P0610_filter02, E_ENV_FILTER_SET_ID> {
public:
    E_ENV_FILTER_SET_ID GetId() const override { return static_cast<E_ENV_FILTER_SET_ID>(Field<int16_t>(0)); }
};
class CGayaFixData : public IAddInDataBase<P0008_txtgaya, E_GAYAMES_ID> {
public:
    E_GAYAMES_ID GetId() const override { return static_cast<E_GAYAMES_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CGayaGroupFixData : public IAddInDataBase<P0008_txtgaya_group, E_GAYAGROUP_ID> {
public:
    E_GAYAGROUP_ID GetId() const override { return static_cast<E_GAYAGROUP_ID>(Field<int16_t>(0)); }
};
class CGayaVoiceGroupFixData : public IAddInDataBase<P0008_txtgaya_voice, E_GAYAVOICEGROUP_ID> {
public:
    E_GAYAVOICEGROUP_ID GetId() const override { return static_cast<E_GAYAVOICEGROUP_ID>(Field<int16_t>(0)); }
};
class CGeneralSpeechCategoryFixData
    : public IAddInDataBase<P0360_general_speech04, E_GENERAL_SPEECH_CATEGORY_ID> {
public:
    E_GENERAL_SPEECH_CATEGORY_ID GetId() const override {
        return static_cast<E_GENERAL_SPEECH_CATEGORY_ID>(Field<int16_t>(0));
    }
};
class CGeneralSpeechFixData : public IAddInDataBase<P0002_txtspeech_n02, E_GENERAL_SPEECH_ID> {
public:
    E_GENERAL_SPEECH_ID GetId() const override { return static_cast<E_GENERAL_SPEECH_ID>(Field<int16_t>(0)); }
};
class CGeneralSpeechSetFixData : public IAddInDataBase<P0360_general_speech01, E_GENERAL_SPEECH_SET_ID> {
public:
    E_GENERAL_SPEECH_SET_ID GetId() const override {
        return static_cast<E_GENERAL_SPEECH_SET_ID>(Field<int16_t>(0));
    }
};
class CGeneralSpeechSetFlowFixData
    : public IAddInDataBase<P0360_general_speech02, E_GENERAL_SPEECH_SET_FLOW_ID> {
public:
    E_GENERAL_SPEECH_SET_FLOW_ID GetId() const override {
        return static_cast<E_GENERAL_SPEECH_SET_FLOW_ID>(Field<int16_t>(0));
    }
};
class CGeneralSpeechSetGroupFixData
    : public IAddInDataBase<P0360_general_speech03, E_GENERAL_SPEECH_SET_GROUP_ID> {
public:
    E_GENERAL_SPEECH_SET_GROUP_ID GetId() const override {
        return static_cast<E_GENERAL_SPEECH_SET_GROUP_ID>(Field<int16_t>(0));
    }
};
class CGeneralSpeechTextData : public IAddInDataBase<P0002_txtspeech_t02, E_GENERAL_SPEECH_ID> {
public:
    E_GENERAL_SPEECH_ID GetId() const override { return static_cast<E_GENERAL_SPEECH_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CGimmickAccessFixData : public IAddInDataBase<P0532_gimmickaccess, GIMMICK_TYPE> {
public:
    GIMMICK_TYPE GetId() const override { return static_cast<GIMMICK_TYPE>(Field<int16_t>(0)); }
};
class CGimmickTypeFixData : public IAddInDataBase<P0530_gimmicktype01, GIMMICK_TYPE> {
public:
    GIMMICK_TYPE GetId() const override { return static_cast<GIMMICK_TYPE>(Field<int16_t>(0)); }
};
class CGimmickUseControlFixData : public IAddInDataBase<P0535_gimmickusecontrol, E_GIMMICK_GROUP_ID> {
public:
    E_GIMMICK_GROUP_ID GetId() const override { return static_cast<E_GIMMICK_GROUP_ID>(Field<int16_t>(0)); }
};
class CGoalConnectFixData : public IAddInDataBase<P0206_goal_connect, E_STAGE_ID> {
public:
    E_STAGE_ID GetId() const override { return static_cast<E_STAGE_ID>(Field<int16_t>(0)); }
};
class CGoalSectionConnectFixData : public IAddInDataBase<P0206_goal_section_connect, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CGunFixData : public IAddInDataBase<P0031_weapon02, E_GUN_ID> {
public:
    E_GUN_ID GetId() const override { return static_cast<E_GUN_ID>(Field<int16_t>(0)); }
};
class CHackingBattleBonusCategoryData
    : public IAddInDataBase<P0241_HackingBattleBonus02, E_HACKING_BATTLE_BONUS_CATEGORY> {
public:
    E_HACKING_BATTLE_BONUS_CATEGORY GetId() const override {
        return static_cast<E_HACKING_BATTLE_BONUS_CATEGORY>(Field<int8_t>(4));
    }
};
class CHackingBattleBonusData : public IAddInDataBase<P0241_HackingBattleBonus01, E_HACKING_BATTLE_BONUS> {
public:
    E_HACKING_BATTLE_BONUS GetId() const override {
        return static_cast<E_HACKING_BATTLE_BONUS>(Field<int8_t>(8));
    }
};
class CItemFixData : public IAddInDataBase<P0030_item01, E_ITEM_ID> {
public:
    E_ITEM_ID GetId() const override { return static_cast<E_ITEM_ID>(Field<int16_t>(12)); }
};
class CItemPointFixData : public IAddInDataBase<P0531_gimmick_item_point, E_ITEM_POINT_ID> {
public:
    E_ITEM_POINT_ID GetId() const override { return static_cast<E_ITEM_POINT_ID>(Field<int8_t>(4)); }
};
class CItemShopFixData : public IAddInDataBase<P0060_itemshop01, E_ITEM_SHOP_ID> {
public:
    E_ITEM_SHOP_ID GetId() const override { return static_cast<E_ITEM_SHOP_ID>(Field<int16_t>(8)); }
};
class CJailFixData : public IAddInDataBase<P0522_jail, E_CITY_ID> {
public:
    E_CITY_ID GetId() const override { return static_cast<E_CITY_ID>(Field<int16_t>(0)); }
};
class CKeyGuideTypeFixData : public IAddInDataBase<P0620_keyguidetype01, E_KEY_GUIDE_TYPE> {
public:
    E_KEY_GUIDE_TYPE GetId() const override { return static_cast<E_KEY_GUIDE_TYPE>(Field<int16_t>(0)); }
};
class CMainMenuLayerFixData : public IAddInDataBase<P0604_ui_layer01, E_MAIN_MENU_LAYER_ID> {
public:
    E_MAIN_MENU_LAYER_ID GetId() const override {
        return static_cast<E_MAIN_MENU_LAYER_ID>(Field<int8_t>(4));
    }
};
class CMinimapFixData : public IAddInDataBase<P0630_minimap, E_MINIMAP_ID> {
public:
    E_MINIMAP_ID GetId() const override { return static_cast<E_MINIMAP_ID>(Field<int16_t>(0)); }
};
class CMobGeneratorFixData : public IAddInDataBase<P0540_mobgenerator02, E_MOB_GENERATOR_ID> {
public:
    E_MOB_GENERATOR_ID GetId() const override { return static_cast<E_MOB_GENERATOR_ID>(Field<int16_t>(0)); }
};
class CMobItemAttachFixData : public IAddInDataBase<P0540_mobgenerator04, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CMobItemPatternFixData : public IAddInDataBase<P0540_mobgenerator05, E_MOB_BAGGAGE_PATTERN_ID> {
public:
    E_MOB_BAGGAGE_PATTERN_ID GetId() const override {
        return static_cast<E_MOB_BAGGAGE_PATTERN_ID>(Field<int16_t>(0));
    }
};
class CMobPointFixData : public IAddInDataBase<P0540_mobgenerator03, E_MOB_POINT_ID> {
public:
    E_MOB_POINT_ID GetId() const override { return static_cast<E_MOB_POINT_ID>(Field<int16_t>(0)); }
};
class CMobSetFixData : public IAddInDataBase<P0540_mobgenerator01, E_MOB_SET_ID> {
public:
    E_MOB_SET_ID GetId() const override { return static_cast<E_MOB_SET_ID>(Field<int16_t>(0)); }
};
class CMobStageProbFixData : public IAddInDataBase<P0540_mobgenerator06, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CModelDirectionFixData : public IAddInDataBase<P0702_direction01, E_MODEL_DIRECTION_ID> {
public:
    E_MODEL_DIRECTION_ID GetId() const override {
        return static_cast<E_MODEL_DIRECTION_ID>(Field<int16_t>(0));
    }
};
class CModelSideFixData : public IAddInDataBase<P0380_mdlaccom01, E_MODEL_SIDE_ID> {
public:
    E_MODEL_SIDE_ID GetId() const override { return static_cast<E_MODEL_SIDE_ID>(Field<int16_t>(0)); }
};
class CMousePointFixData : public IAddInDataBase<P4000_mouse_point, E_MOUSE_POINT_PANE_ID> {
public:
    E_MOUSE_POINT_PANE_ID GetId() const override {
        return static_cast<E_MOUSE_POINT_PANE_ID>(Field<int16_t>(0));
    }
};
class CMovieBgmCtrlFixData : public IAddInDataBase<P0040_movie02, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(4)); }
};
class CMoviecapFixData : public IAddInDataBase<P0012_txtmoviecaption, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CMovieFixData : public IAddInDataBase<P0040_movie01, E_MOVIE_ID> {
public:
    E_MOVIE_ID GetId() const override { return static_cast<E_MOVIE_ID>(Field<int16_t>(0)); }
};
class CMovieVibrationCtrlFixData : public IAddInDataBase<P0040_movie03, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
// A formation pattern: enable byte at 2, three follower slots of {s16 x offset, s16 z offset, s16 yaw
// offset in degrees} at 4 + 6k, copied into the row object when the row is bound.
class CNPCPositionPatternData : public IAddInDataBase<P0240_NPCPositionPattern01, E_NPC_POSITION_PATTERN> {
public:
    E_NPC_POSITION_PATTERN GetId() const override {
        return static_cast<E_NPC_POSITION_PATTERN>(Field<int16_t>(0));
    }
    void OnBind() override;
    bool IsEnabled() const { return m_enabled != 0; }
    // Follower slot 0..2: x offset, z offset, yaw offset (degrees); false for other slots.
    bool GetFollowerOffset(int32_t slot, int32_t* x, int32_t* z, int32_t* yaw) const;

private:
    uint8_t m_enabled = 0;
    int16_t m_offsets[3][3] = {};
};
class CPlayableCharacterFixData : public IAddInDataBase<PlayableCharacterData, E_PLAYABLE_CHARACTER_ID> {
public:
    E_PLAYABLE_CHARACTER_ID GetId() const override {
        return static_cast<E_PLAYABLE_CHARACTER_ID>(Field<int16_t>(0));
    }
};
class CPlayingRewardFixData : public IAddInDataBase<P0022_playingreward01, E_PLAYING_REWARD_ID> {
public:
    E_PLAYING_REWARD_ID GetId() const override { return static_cast<E_PLAYING_REWARD_ID>(Field<int16_t>(4)); }
};
class CPrivilegeFixData : public IAddInDataBase<privilegedata, E_PRIVILEGE_ID> {
public:
    E_PRIVILEGE_ID GetId() const override { return static_cast<E_PRIVILEGE_ID>(Field<int8_t>(50)); }
};
class CRealSpeechTalkFixData : public IAddInDataBase<P0002_txtspeech_n03, E_SPEECH_TALK_ID>,
                               public ITalkFixDataConvCommon {
public:
    E_SPEECH_TALK_ID GetId() const override { return static_cast<E_SPEECH_TALK_ID>(Field<int16_t>(0)); }
    bool HasNext() const override { return Field<int16_t>(12) >= 0; }
    int32_t GetNextId() const override { return Field<int16_t>(12); }
    int32_t GetSecondaryId() const override { return Field<int16_t>(10); }
    int32_t GetKind() const override { return Field<int16_t>(14); }
    int32_t GetKindParam() const override { return Field<int16_t>(16); }
};
class CRealSpeechTalkTextData : public IAddInDataBase<P0002_txtspeech_t03, E_SPEECH_TALK_ID> {
public:
    E_SPEECH_TALK_ID GetId() const override { return static_cast<E_SPEECH_TALK_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CRecipeFixData : public IAddInDataBase<P0034_dish01, E_RECIPE_ID> {
public:
    E_RECIPE_ID GetId() const override { return static_cast<E_RECIPE_ID>(Field<int16_t>(4)); }
};
class CRequestFixData : public IAddInDataBase<P0100_request01, E_REQUEST_ID> {
public:
    E_REQUEST_ID GetId() const override { return static_cast<E_REQUEST_ID>(Field<int8_t>(30)); }
    // Rows with a negative byte after the id are not bound.
    bool IsValid() const { return Field<int8_t>(31) >= 0; }
};
class CRequestTermsFixData : public IAddInDataBase<P0100_request02, E_REQUEST_TERMS_ID> {
public:
    E_REQUEST_TERMS_ID GetId() const override { return static_cast<E_REQUEST_TERMS_ID>(Field<int16_t>(0)); }
    // Only terms 0..199 that belong to a request 0..99 are bound.
    bool IsValid() const {
        const int32_t id = GetId();
        const int8_t request = Field<int8_t>(18);
        return id >= 0 && id <= 199 && request >= 0 && request <= 99;
    }
};
class CResistFixData : public IAddInDataBase<P0330_tolerance01, E_RESIST_ID> {
public:
    E_RESIST_ID GetId() const override { return static_cast<E_RESIST_ID>(Field<int16_t>(0)); }
};
class CRewardFixData : public IAddInDataBase<P0230_reward01, E_REWARD_ID> {
public:
    E_REWARD_ID GetId() const override { return static_cast<E_REWARD_ID>(Field<int16_t>(20)); }
};
class CRimFixData : public IAddInDataBase<P0702_direction02, E_RIM_TYPE> {
public:
    E_RIM_TYPE GetId() const override { return static_cast<E_RIM_TYPE>(Field<int16_t>(0)); }
};
class CSafeRoomFixData : public IAddInDataBase<P0520_saferoom01, E_SAFE_ROOM_ID> {
public:
    E_SAFE_ROOM_ID GetId() const override { return static_cast<E_SAFE_ROOM_ID>(Field<int16_t>(12)); }
};
class CScreenLayoutFixData : public IAddInDataBase<P0650_screenlayout, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CSearchLightFixData : public IAddInDataBase<P0531_gimmick_search_light, E_SEARCH_LIGHT_ID> {
public:
    E_SEARCH_LIGHT_ID GetId() const override { return static_cast<E_SEARCH_LIGHT_ID>(Field<int8_t>(0)); }
};
class CSequenceCharacterFixData : public IAddInDataBase<P0410_sequencecharacterinfo_n01, int16_t> {
public:
    int16_t GetId() const override { return static_cast<int16_t>(Field<int16_t>(84)); }
};
class CSequenceEventFixData : public IAddInDataBase<P0400_sequenceevent_n01, E_SEQUENCE_EVENT_ID> {
public:
    E_SEQUENCE_EVENT_ID GetId() const override { return static_cast<E_SEQUENCE_EVENT_ID>(Field<int16_t>(0)); }
};
class CSequenceExpressionFixData : public IAddInDataBase<P0440_sequenceexpression_n01, E_FACE_EXPRESS_ID> {
public:
    E_FACE_EXPRESS_ID GetId() const override { return static_cast<E_FACE_EXPRESS_ID>(Field<int16_t>(0)); }
};
class CSequenceSpecialExpressionFixData : public IAddInDataBase<P0440_sequenceexpression_n02, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CSequenceSpecialNeckBendFixData : public IAddInDataBase<P0410_sequencecharacterinfo_n02, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(20)); }
};
class CSequenceSubEventFixData : public IAddInDataBase<P0420_sequencesubevent_n01, int16_t> {
public:
    int16_t GetId() const override { return static_cast<int16_t>(Field<int16_t>(0)); }
};
class CSequenceUmbraneFixData : public IAddInDataBase<P0430_sequenceumbraneinfo_n01, E_UMBRANE_ID> {
public:
    E_UMBRANE_ID GetId() const override { return static_cast<E_UMBRANE_ID>(Field<int16_t>(10)); }
};
class CShakeFixData : public IAddInDataBase<P0340_shake01, E_SHAKE_ID> {
public:
    E_SHAKE_ID GetId() const override { return static_cast<E_SHAKE_ID>(Field<int8_t>(26)); }
};
class CShivaneMoveCameraFixData : public IAddInDataBase<P0350_cameradata03, int16_t> {
public:
    int16_t GetId() const override { return static_cast<int16_t>(Field<int16_t>(0)); }
};
class CShopFixData : public IAddInDataBase<P0061_shop01, E_SHOP_NAME_ID> {
public:
    E_SHOP_NAME_ID GetId() const override { return static_cast<E_SHOP_NAME_ID>(Field<int16_t>(0)); }
};
class CShortcutFixData : public IAddInDataBase<P0523_shortcut01, E_SHORTCUT_ID> {
public:
    E_SHORTCUT_ID GetId() const override { return static_cast<E_SHORTCUT_ID>(Field<int16_t>(16)); }
};
class CSituationSetDataFixData : public IAddInDataBase<P0210_datesitu02, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CSkillFixData : public IAddInDataBase<P0310_skill01, E_SKILL_ID> {
public:
    E_SKILL_ID GetId() const override { return static_cast<E_SKILL_ID>(Field<int16_t>(4)); }
};
class CSkillInheritTypeFixData : public IAddInDataBase<P0310_skill02, E_SKILL_INHERIT_TYPE> {
public:
    E_SKILL_INHERIT_TYPE GetId() const override {
        return static_cast<E_SKILL_INHERIT_TYPE>(Field<int16_t>(4));
    }
};
class CSnsGroupFixData : public IAddInDataBase<P0003_txtsns_group, E_SNSGROUP_ID> {
public:
    E_SNSGROUP_ID GetId() const override { return static_cast<E_SNSGROUP_ID>(Field<int16_t>(0)); }
};
class CSnsMemberFixData : public IAddInDataBase<P0003_txtsns_member, E_SNSMEMBER_ID> {
public:
    E_SNSMEMBER_ID GetId() const override { return static_cast<E_SNSMEMBER_ID>(Field<int16_t>(0)); }
};
class CSnsFixData : public IAddInDataBase<P0003_txtsns, E_SNSMES_ID> {
public:
    E_SNSMES_ID GetId() const override { return static_cast<E_SNSMES_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CSpeechTalkFixData : public IAddInDataBase<P0002_txtspeech_n01, E_SPEECH_TALK_ID>,
                           public ITalkFixDataConvCommon {
public:
    E_SPEECH_TALK_ID GetId() const override { return static_cast<E_SPEECH_TALK_ID>(Field<int16_t>(0)); }
    bool HasNext() const override { return Field<int16_t>(12) >= 0; }
    int32_t GetNextId() const override { return Field<int16_t>(12); }
    int32_t GetSecondaryId() const override { return -1; }
    int32_t GetKind() const override { return Field<int16_t>(14); }
    int32_t GetKindParam() const override { return Field<int16_t>(16); }
};
class CSpeechTalkTextData : public IAddInDataBase<P0002_txtspeech_t01, E_SPEECH_TALK_ID> {
public:
    E_SPEECH_TALK_ID GetId() const override { return static_cast<E_SPEECH_TALK_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CStageChapterFixData : public IAddInDataBase<P0203_stagechapter01, E_STAGE_ID> {
public:
    E_STAGE_ID GetId() const override { return static_cast<E_STAGE_ID>(Field<int16_t>(0)); }
};
class CStageConnectDstFixData : public IAddInDataBase<P0510_stgconnect02, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(24)); }
};
class CStageConnectFixData : public IAddInDataBase<P0510_stgconnect01, E_STAGE_CONNECT_ID> {
public:
    E_STAGE_CONNECT_ID GetId() const override { return static_cast<E_STAGE_CONNECT_ID>(Field<int16_t>(0)); }
};
class CStageFixData : public IAddInDataBase<P0500_stage01, E_STAGE_ID> {
public:
    E_STAGE_ID GetId() const override { return static_cast<E_STAGE_ID>(Field<int16_t>(4)); }
};
class CStageObjEffectFixData : public IAddInDataBase<P0515_stg_obj_eff01, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(0)); }
};
class CStageSectionFixData : public IAddInDataBase<P0505_stgsection01, E_STAGE_SECTION_ID> {
public:
    E_STAGE_SECTION_ID GetId() const override { return static_cast<E_STAGE_SECTION_ID>(Field<int16_t>(12)); }
};
class CStillPackConvertFixData : public IAddInDataBase<P0601_stillpack_convert, E_STILL_PACK_ID> {
public:
    E_STILL_PACK_ID GetId() const override { return static_cast<E_STILL_PACK_ID>(Field<int16_t>(0)); }
};
class CStoryFixData : public IAddInDataBase<P0200_story01, E_STORY_DATA_ID> {
public:
    E_STORY_DATA_ID GetId() const override { return static_cast<E_STORY_DATA_ID>(Field<int16_t>(0)); }
};
class CSystemTalkFixData : public IAddInDataBase<P0011_txtsystem_n01, E_SYSTEM_TALK_ID>,
                           public ITalkFixDataConvCommon {
public:
    E_SYSTEM_TALK_ID GetId() const override { return static_cast<E_SYSTEM_TALK_ID>(Field<int16_t>(0)); }
    bool HasNext() const override { return Field<int16_t>(12) >= 0; }
    int32_t GetNextId() const override { return Field<int16_t>(12); }
    int32_t GetSecondaryId() const override { return Field<int16_t>(10); }
    int32_t GetKind() const override { return Field<int16_t>(14); }
    int32_t GetKindParam() const override { return Field<int16_t>(16); }
};
class CSystemTalkTextData : public IAddInDataBase<P0011_txtsystem_t01, E_SYSTEM_TALK_ID> {
public:
    E_SYSTEM_TALK_ID GetId() const override { return static_cast<E_SYSTEM_TALK_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTextConditionFixData : public IAddInDataBase<P0013_txtcondition01, E_CONDMES_ID> {
public:
    E_CONDMES_ID GetId() const override { return static_cast<E_CONDMES_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTextGoalFixData : public IAddInDataBase<P0005_txtgoal, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int16_t>(16)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 4;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTextRequestFixData : public IAddInDataBase<P0009_txtrequest, E_REQUEST_ID> {
public:
    E_REQUEST_ID GetId() const override { return static_cast<E_REQUEST_ID>(Field<int16_t>(48)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 12;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTextSentenceFixData : public IAddInDataBase<P0001_txtsentence01, TEXTSENTENCE_STR_ID> {
public:
    TEXTSENTENCE_STR_ID GetId() const override { return static_cast<TEXTSENTENCE_STR_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTextSteamFixData : public IAddInDataBase<P4001_txt_steam, TEXTSTEAM_STR_ID> {
public:
    TEXTSTEAM_STR_ID GetId() const override { return static_cast<TEXTSTEAM_STR_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTexturePackFixData : public IAddInDataBase<P0602_texturepack, TEXTUREPACK_STR_ID> {
public:
    TEXTUREPACK_STR_ID GetId() const override { return static_cast<TEXTUREPACK_STR_ID>(Field<int16_t>(4)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 1;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTextWordFixData_BigSize : public IAddInDataBase<P0000_txtword_2, int16_t> {
public:
    int16_t GetId() const override { return static_cast<int16_t>(Field<int16_t>(36)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 9;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTextWordFixData_NormalSize : public IAddInDataBase<P0000_txtword_1, int16_t> {
public:
    int16_t GetId() const override { return static_cast<int16_t>(Field<int16_t>(352)); }
    // Texts: one signed 32-bit string offset per four bytes before the id field.
    static constexpr int32_t kTextColumns = 88;
    int32_t GetTextOffset(int32_t column) const {
        return column >= 0 && column < kTextColumns ? Field<int32_t>(4 * static_cast<uint32_t>(column)) : -1;
    }
};
class CTreasureFixData : public IAddInDataBase<P0232_treasure, E_TREASURE_ID> {
public:
    E_TREASURE_ID GetId() const override { return static_cast<E_TREASURE_ID>(Field<int16_t>(0)); }
};
class CTrophyFixData : public IAddInDataBase<P0050_trophy01, int32_t> {
public:
    int32_t GetId() const override { return static_cast<int32_t>(Field<int8_t>(4)); }
};
class CTutorialFixData : public IAddInDataBase<P0080_tutorial, E_CUTIN_HELP_ID> {
public:
    E_CUTIN_HELP_ID GetId() const override { return static_cast<E_CUTIN_HELP_ID>(Field<int16_t>(0)); }
};
class CUmbraneFixData : public IAddInDataBase<UmbraneData, E_UMBRANE_ID> {
public:
    E_UMBRANE_ID GetId() const override { return static_cast<E_UMBRANE_ID>(Field<int16_t>(0)); }
};
class CUnionUmbraneFixData : public IAddInDataBase<P0021_umbrane_union, E_UNION_UMBRANE_ID> {
public:
    E_UNION_UMBRANE_ID GetId() const override { return static_cast<E_UNION_UMBRANE_ID>(Field<int16_t>(0)); }
};
class CUnitParamFixData : public IAddInDataBase<P0010_unit_param, E_UNIT_PARAM_ID> {
public:
    E_UNIT_PARAM_ID GetId() const override { return static_cast<E_UNIT_PARAM_ID>(Field<int16_t>(4)); }
};
class CUnitTypeFixData : public IAddInDataBase<UnitTypeData, E_UNITTYPE_DATA_ID> {
public:
    E_UNITTYPE_DATA_ID GetId() const override { return static_cast<E_UNITTYPE_DATA_ID>(Field<int16_t>(4)); }
};
class CVoicePatternClerkFixData : public IAddInDataBase<P0730_voicepattern02, E_SHOP_CLERK_ID> {
public:
    E_SHOP_CLERK_ID GetId() const override { return static_cast<E_SHOP_CLERK_ID>(Field<int16_t>(40)); }
};
class CVoicePatternPlayableFixData : public IAddInDataBase<P0730_voicepattern01, E_PLAYABLE_CHARACTER_ID> {
public:
    E_PLAYABLE_CHARACTER_ID GetId() const override {
        return static_cast<E_PLAYABLE_CHARACTER_ID>(Field<int16_t>(0));
    }
};
class CWarpToriiFixData : public IAddInDataBase<P0531_gimmick_warp_torii, E_WARP_TORII_ID> {
public:
    E_WARP_TORII_ID GetId() const override { return static_cast<E_WARP_TORII_ID>(Field<int16_t>(0)); }
};
class CWeaponFixData : public IAddInDataBase<P0031_weapon01, E_WEAPON_ID> {
public:
    E_WEAPON_ID GetId() const override { return static_cast<E_WEAPON_ID>(Field<int16_t>(8)); }
};
class CWeaponPatternChangeData : public IAddInDataBase<P0300_cgdata_wpc, E_WEAPON_PATTERN_CHANGE_ID> {
public:
    E_WEAPON_PATTERN_CHANGE_ID GetId() const override {
        return static_cast<E_WEAPON_PATTERN_CHANGE_ID>(Field<int16_t>(0));
    }
};
class CWeaponPatternData : public IAddInDataBase<P0300_cgdata_wpp, E_WEAPON_PATTERN_ID> {
public:
    E_WEAPON_PATTERN_ID GetId() const override { return static_cast<E_WEAPON_PATTERN_ID>(Field<int16_t>(0)); }
};

class CAllAccessoryFixData : public IAllAddInDataBase<CAccessoryFixData, E_ACCESSORY_ID, 180, 180>,
                             public ISingleton<CAllAccessoryFixData> {
public:
    static constexpr int32_t kFileId = 9747;
    const char* GetClassName() const override { return "CAllAccessoryFixData"; }
};
class CAllAccessPointFixData
    : public IAllAddInDataBase<CAccessPointFixData, E_ACCESS_POINT_PARAM_ID, 1000, 1000>,
      public ISingleton<CAllAccessPointFixData> {
public:
    static constexpr int32_t kFileId = 9748;
    const char* GetClassName() const override { return "CAllAccessPointFixData"; }
};
class CAllActionCameraFixData : public IAllAddInDataBase<CActionCameraFixData, ACTION_CAMERA_ID, 512, 512>,
                                public ISingleton<CAllActionCameraFixData> {
public:
    static constexpr int32_t kFileId = 9749;
    const char* GetClassName() const override { return "CAllActionCameraFixData"; }
};
class CAllAgitFixData : public IAllAddInDataBase<CAgitFixData, E_AGIT_ID, 16, 16>,
                        public ISingleton<CAllAgitFixData> {
public:
    static constexpr int32_t kFileId = 9750;
    const char* GetClassName() const override { return "CAllAgitFixData"; }
};
class CAllAgitStillConvertFixData : public IAllAddInDataBase<CAgitStillConvertFixData, int32_t, 20, 20>,
                                    public ISingleton<CAllAgitStillConvertFixData> {
public:
    static constexpr int32_t kFileId = 9751;
    const char* GetClassName() const override { return "CAllAgitStillConvertFixData"; }
};
class CAllAgitStillFaceConvertFixData
    : public IAllAddInDataBase<CAgitStillFaceConvertFixData, int32_t, 250, 250>,
      public ISingleton<CAllAgitStillFaceConvertFixData> {
public:
    static constexpr int32_t kFileId = 9752;
    const char* GetClassName() const override { return "CAllAgitStillFaceConvertFixData"; }
};
class CAllAlgoFixData : public IAllAddInDataBase<CAlgoFixData, E_ALGO_ID, 257, 257>,
                        public ISingleton<CAllAlgoFixData> {
public:
    static constexpr int32_t kFileId = 9753;
    const char* GetClassName() const override { return "CAllAlgoFixData"; }
};
class CAllArmorFixData : public IAllAddInDataBase<CArmorFixData, E_ARMOR_ID, 200, 200>,
                         public ISingleton<CAllArmorFixData> {
public:
    static constexpr int32_t kFileId = 9754;
    const char* GetClassName() const override { return "CAllArmorFixData"; }
};
class CAllBandFixData : public IAllAddInDataBase<CBandFixData, E_BAND_ID, 500, 500>,
                        public ISingleton<CAllBandFixData> {
public:
    static constexpr int32_t kFileId = 9755;
    const char* GetClassName() const override { return "CAllBandFixData"; }
};
class CAllBandLevelFixData : public IAllAddInDataBase<CBandLevelFixData, E_BAND_LEVEL, 99, 99>,
                             public ISingleton<CAllBandLevelFixData> {
public:
    static constexpr int32_t kFileId = 9756;
    const char* GetClassName() const override { return "CAllBandLevelFixData"; }
};
class CAllBandPanelFixData : public IAllAddInDataBase<CBandPanelFixData, E_BAND_PANEL_ID, 50, 50>,
                             public ISingleton<CAllBandPanelFixData> {
public:
    static constexpr int32_t kFileId = 9757;
    const char* GetClassName() const override { return "CAllBandPanelFixData"; }
};
class CAllBattleBossPlaceFixData
    : public IAllAddInDataBase<CBattleBossPlaceFixData, E_RUNAWAY_BOSS_PLACE_ID, 20, 20>,
      public ISingleton<CAllBattleBossPlaceFixData> {
public:
    static constexpr int32_t kFileId = 9758;
    const char* GetClassName() const override { return "CAllBattleBossPlaceFixData"; }
};
class CAllBattleCommonGroupFixData
    : public IAllAddInDataBase<CBattleCommonGroupFixData, E_BATTLE_COMMON_GROUP_ID, 256, 256>,
      public ISingleton<CAllBattleCommonGroupFixData> {
public:
    static constexpr int32_t kFileId = 9759;
    const char* GetClassName() const override { return "CAllBattleCommonGroupFixData"; }
    virtual int32_t GetConstantValue() const { return 38; }
};
class CAllBattleCommonPlaceFixData
    : public IAllAddInDataBase<CBattleCommonPlaceFixData, E_BATTLE_COMMON_PLACE_FIX_ID, 800, 800>,
      public ISingleton<CAllBattleCommonPlaceFixData> {
public:
    static constexpr int32_t kFileId = 9760;
    const char* GetClassName() const override { return "CAllBattleCommonPlaceFixData"; }
    // Per stage 0..199 (s16 at 2): the place ids of the stage, contiguous in the stage order (by
    // stage, then row order).
    void OnBound() override;
    void Clear() override;
    int32_t GetStagePlaceCount(int32_t stage) const {
        return stage >= 0 && stage < 200 ? m_stageCount[stage] : 0;
    }
    // Index of the stage's first place in the stage order (0 for a stage without places).
    int32_t GetStagePlaceFirst(int32_t stage) const {
        return stage >= 0 && stage < 200 ? m_stageFirst[stage] : 0;
    }
    // Place id at position i of the stage order; -1 outside.
    int32_t GetOrderedPlace(int32_t i) const { return i >= 0 && i < m_orderCount ? m_order[i] : -1; }

private:
    int16_t m_stageCount[200] = {};
    int16_t m_stageFirst[200] = {};
    int16_t m_order[800] = {};
    int32_t m_orderCount = 0;
};
class CAllBodyModelResourceData : public IAllAddInDataBase<CBodyModelResourceData, E_BODY_MODEL_ID, 501, 501>,
                                  public ISingleton<CAllBodyModelResourceData> {
public:
    static constexpr int32_t kFileId = 9761;
    const char* GetClassName() const override { return "CAllBodyModelResourceData"; }
    virtual int32_t GetConstantValue() const { return 16; }
};
class CAllBonusFixData : public IAllAddInDataBase<CBonusFixData, E_BONUS_TYPE, 300, 300>,
                         public ISingleton<CAllBonusFixData> {
public:
    static constexpr int32_t kFileId = 9762;
    const char* GetClassName() const override { return "CAllBonusFixData"; }
};
class CAllBtlFixData : public IAllAddInDataBase<CBtlFixData, int32_t, 800, 800>,
                       public ISingleton<CAllBtlFixData> {
public:
    static constexpr int32_t kFileId = 9763;
    const char* GetClassName() const override { return "CAllBtlFixData"; }
};
class CAllBtlSnFixData : public IAllAddInDataBase<CBtlSnFixData, E_GAME_CHAPTER_ID, 500, 500>,
                         public ISingleton<CAllBtlSnFixData> {
public:
    static constexpr int32_t kFileId = 9764;
    const char* GetClassName() const override { return "CAllBtlSnFixData"; }
};
class CAllCameraPosFixData : public IAllAddInDataBase<CCameraPosFixData, E_CAMERA_POS_ID, 50, 50>,
                             public ISingleton<CAllCameraPosFixData> {
public:
    static constexpr int32_t kFileId = 9765;
    const char* GetClassName() const override { return "CAllCameraPosFixData"; }
};
class CAllCameraPosSetFixData : public IAllAddInDataBase<CCameraPosSetFixData, E_CAMERA_POS_SET_ID, 50, 50>,
                                public ISingleton<CAllCameraPosSetFixData> {
public:
    static constexpr int32_t kFileId = 9766;
    const char* GetClassName() const override { return "CAllCameraPosSetFixData"; }
};
class CAllCampingCarItemFixData
    : public IAllAddInDataBase<CCampingCarItemFixData, E_CAMPINGCAR_ITEM_ID, 10, 10>,
      public ISingleton<CAllCampingCarItemFixData> {
public:
    static constexpr int32_t kFileId = 9767;
    const char* GetClassName() const override { return "CAllCampingCarItemFixData"; }
};
class CAllChangeBattleBGMFixData
    : public IAllAddInDataBase<CChangeBattleBGMFixData, E_CHANGE_BATTLE_BGM_ID, 32, 32>,
      public ISingleton<CAllChangeBattleBGMFixData> {
public:
    static constexpr int32_t kFileId = 9768;
    const char* GetClassName() const override { return "CAllChangeBattleBGMFixData"; }
};
class CAllCommandGuideFixData : public IAllAddInDataBase<CCommandGuideFixData, E_COMMAND_GUIDE_ID, 31, 31>,
                                public ISingleton<CAllCommandGuideFixData> {
public:
    static constexpr int32_t kFileId = 9769;
    const char* GetClassName() const override { return "CAllCommandGuideFixData"; }
};
class CAllConditionData : public IAllAddInDataBase<CConditionData, E_CONDITION_ID, 500, 500>,
                          public ISingleton<CAllConditionData> {
public:
    static constexpr int32_t kFileId = 9770;
    const char* GetClassName() const override { return "CAllConditionData"; }
};
class CAllConditionTypeData : public IAllAddInDataBase<CConditionTypeData, E_CONDITION_TYPE_ID, 200, 200>,
                              public ISingleton<CAllConditionTypeData> {
public:
    static constexpr int32_t kFileId = 9771;
    const char* GetClassName() const override { return "CAllConditionTypeData"; }
};
class CAllConvertSE : public IAllAddInDataBase<CConvertSE, int32_t, 301, 301>,
                      public ISingleton<CAllConvertSE> {
public:
    static constexpr int32_t kFileId = 9772;
    const char* GetClassName() const override { return "CAllConvertSE"; }
};
class CAllCutInDirectionFixData : public IAllAddInDataBase<CCutInDirectionFixData, E_STILL_PACK_ID, 150, 150>,
                                  public ISingleton<CAllCutInDirectionFixData> {
public:
    static constexpr int32_t kFileId = 9773;
    const char* GetClassName() const override { return "CAllCutInDirectionFixData"; }
};
class CAllCutInEyeFixData : public IAllAddInDataBase<CCutInEyeFixData, int32_t, 504, 504>,
                            public ISingleton<CAllCutInEyeFixData> {
public:
    static constexpr int32_t kFileId = 9774;
    const char* GetClassName() const override { return "CAllCutInEyeFixData"; }
};
class CAllCutInHelpTextFixData : public IAllAddInDataBase<CCutInHelpTextFixData, int32_t, 256, 256>,
                                 public ISingleton<CAllCutInHelpTextFixData> {
public:
    static constexpr int32_t kFileId = 9611; // + language 0..7
    const char* GetClassName() const override { return "CAllCutInHelpTextFixData"; }
    // The help pages of a tutorial (s16 at 6 of a row; rows whose id, u16 at 4, is above 255 are not
    // pages): their row positions in table order, at most 20. False for a tutorial id of 200 or more.
    struct S_PAGE_LIST {
        static constexpr int32_t kCapacity = 20;
        int32_t count;
        int32_t pages[kCapacity];
    };
    bool CollectHelpPages(S_PAGE_LIST* list, int32_t tutorialId);
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(int32_t id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllDateSituationFixData : public IAllAddInDataBase<CDateSituationFixData, int32_t, 200, 200>,
                                 public ISingleton<CAllDateSituationFixData> {
public:
    static constexpr int32_t kFileId = 9775;
    const char* GetClassName() const override { return "CAllDateSituationFixData"; }
};
class CAllDifficultyFixData : public IAllAddInDataBase<CDifficultyFixData, E_DIFFICULTY_ID, 4, 4>,
                              public ISingleton<CAllDifficultyFixData> {
public:
    static constexpr int32_t kFileId = 9776;
    const char* GetClassName() const override { return "CAllDifficultyFixData"; }
};
class CAllDlcFixData : public IAllAddInDataBase<CDlcFixData, int32_t, 64, 64>,
                       public ISingleton<CAllDlcFixData> {
public:
    static constexpr int32_t kFileId = 9619; // + language 0..7
    const char* GetClassName() const override { return "CAllDlcFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(int32_t id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllEffectColorFixData : public IAllAddInDataBase<CEffectColorFixData, E_EFFECT_COLOR_ID, 32, 32>,
                               public ISingleton<CAllEffectColorFixData> {
public:
    static constexpr int32_t kFileId = 9777;
    const char* GetClassName() const override { return "CAllEffectColorFixData"; }
};
class CAllENMovieCaptionCueData : public IAllAddInDataBase<CENMovieCaptionCueData, int32_t, 400, 400>,
                                  public ISingleton<CAllENMovieCaptionCueData> {
public:
    static constexpr int32_t kFileId = 9778;
    const char* GetClassName() const override { return "CAllENMovieCaptionCueData"; }
};
class CAllEnvSetFixData : public IAllAddInDataBase<CEnvSetFixData, E_ENV_SET_ID, 512, 512>,
                          public ISingleton<CAllEnvSetFixData> {
public:
    static constexpr int32_t kFileId = 9779;
    const char* GetClassName() const override { return "CAllEnvSetFixData"; }
};
class CAllEyeDirectionData : public IAllAddInDataBase<CEyeDirectionData, E_EYE_DIRECTION_ID, 300, 300>,
                             public ISingleton<CAllEyeDirectionData> {
public:
    static constexpr int32_t kFileId = 9780;
    const char* GetClassName() const override { return "CAllEyeDirectionData"; }
};
class CAllEyeMouseFixData : public IAllAddInDataBase<CEyeMouseFixData, E_STILL_PACK_ID, 150, 150>,
                            public ISingleton<CAllEyeMouseFixData> {
public:
    static constexpr int32_t kFileId = 9781;
    const char* GetClassName() const override { return "CAllEyeMouseFixData"; }
};
class CAllFaceAspectData : public IAllAddInDataBase<CFaceAspectData, E_FACE_ASPECT_ID, 300, 300>,
                           public ISingleton<CAllFaceAspectData> {
public:
    static constexpr int32_t kFileId = 9782;
    const char* GetClassName() const override { return "CAllFaceAspectData"; }
};
class CAllFilterFixData : public IAllAddInDataBase<CFilterFixData, E_ENV_FILTER_ID, 100, 100>,
                          public ISingleton<CAllFilterFixData> {
public:
    static constexpr int32_t kFileId = 9783;
    const char* GetClassName() const override { return "CAllFilterFixData"; }
};
class CAllFilterSetFixData : public IAllAddInDataBase<CFilterSetFixData, E_ENV_FILTER_SET_ID, 100, 100>,
                             public ISingleton<CAllFilterSetFixData> {
public:
    static constexpr int32_t kFileId = 9784;
    const char* GetClassName() const override { return "CAllFilterSetFixData"; }
};
class CAllGayaFixData : public IAllAddInDataBase<CGayaFixData, E_GAYAMES_ID, 1000, 1000>,
                        public ISingleton<CAllGayaFixData> {
public:
    static constexpr int32_t kFileId = 9627; // + language 0..7
    const char* GetClassName() const override { return "CAllGayaFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_GAYAMES_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllGayaGroupFixData : public IAllAddInDataBase<CGayaGroupFixData, E_GAYAGROUP_ID, 60, 60>,
                             public ISingleton<CAllGayaGroupFixData> {
public:
    static constexpr int32_t kFileId = 9785;
    const char* GetClassName() const override { return "CAllGayaGroupFixData"; }
};
class CAllGayaVoiceGroupFixData
    : public IAllAddInDataBase<CGayaVoiceGroupFixData, E_GAYAVOICEGROUP_ID, 100, 100>,
      public ISingleton<CAllGayaVoiceGroupFixData> {
public:
    static constexpr int32_t kFileId = 9786;
    const char* GetClassName() const override { return "CAllGayaVoiceGroupFixData"; }
};
class CAllGeneralSpeechCategoryFixData
    : public IAllAddInDataBase<CGeneralSpeechCategoryFixData, E_GENERAL_SPEECH_CATEGORY_ID, 100, 100>,
      public ISingleton<CAllGeneralSpeechCategoryFixData> {
public:
    static constexpr int32_t kFileId = 9787;
    const char* GetClassName() const override { return "CAllGeneralSpeechCategoryFixData"; }
    // Both also reset the derived lists.
    void Clear() override;
    void OnBound() override;
    // Categories whose rows list group 0..199 (up to four, in row order); -1 beyond them.
    int32_t GetGroupCategoryCount(int32_t group) const;
    int32_t GetGroupCategory(int32_t group, int32_t index) const;

private:
    mutable plat::CCriticalSection m_groupLock; // guards m_groupCategories
    CGroupedIdLists<200, 4> m_groupCategories;
};
class CAllGeneralSpeechFixData
    : public IAllAddInDataBase<CGeneralSpeechFixData, E_GENERAL_SPEECH_ID, 3000, 3000>,
      public ISingleton<CAllGeneralSpeechFixData> {
public:
    static constexpr int32_t kFileId = 9788;
    const char* GetClassName() const override { return "CAllGeneralSpeechFixData"; }
};
class CAllGeneralSpeechSetFixData
    : public IAllAddInDataBase<CGeneralSpeechSetFixData, E_GENERAL_SPEECH_SET_ID, 3000, 3000>,
      public ISingleton<CAllGeneralSpeechSetFixData> {
public:
    static constexpr int32_t kFileId = 9789;
    const char* GetClassName() const override { return "CAllGeneralSpeechSetFixData"; }
};
class CAllGeneralSpeechSetFlowFixData
    : public IAllAddInDataBase<CGeneralSpeechSetFlowFixData, E_GENERAL_SPEECH_SET_FLOW_ID, 2000, 2000>,
      public ISingleton<CAllGeneralSpeechSetFlowFixData> {
public:
    static constexpr int32_t kFileId = 9790;
    const char* GetClassName() const override { return "CAllGeneralSpeechSetFlowFixData"; }
    // Both also reset the derived lists.
    void Clear() override;
    void OnBound() override;
    // Flows of set 0..2999 (set id s16 at 2 of a flow row; up to five, in row order); -1 beyond them.
    int32_t GetSetFlowCount(int32_t set) const { return m_setFlows.Count(set); }
    int32_t GetSetFlow(int32_t set, int32_t index) const { return m_setFlows.Get(set, index); }

private:
    CGroupedIdLists<3000, 5> m_setFlows;
};
class CAllGeneralSpeechSetGroupFixData
    : public IAllAddInDataBase<CGeneralSpeechSetGroupFixData, E_GENERAL_SPEECH_SET_GROUP_ID, 200, 200>,
      public ISingleton<CAllGeneralSpeechSetGroupFixData> {
public:
    static constexpr int32_t kFileId = 9791;
    const char* GetClassName() const override { return "CAllGeneralSpeechSetGroupFixData"; }
    // Both also reset the derived lists.
    void Clear() override;
    // Builds the per-group set lists from the rows of the set table (bind the set table first).
    void OnBound() override;
    // Sets of group 0..199 (group s16 at 2 of a set row; up to 100, in row order); -1 beyond them.
    int32_t GetGroupSetCount(int32_t group) const { return m_groupSets.Count(group); }
    int32_t GetGroupSet(int32_t group, int32_t index) const { return m_groupSets.Get(group, index); }

private:
    CGroupedIdLists<200, 100> m_groupSets;
};
class CAllGeneralSpeechTextData
    : public IAllAddInDataBase<CGeneralSpeechTextData, E_GENERAL_SPEECH_ID, 3000, 3000> {
public:
    static constexpr int32_t kFileId = 9635; // + language 0..7
    const char* GetClassName() const override { return "CAllGeneralSpeechTextData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_GENERAL_SPEECH_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllGimmickAccessFixData : public IAllAddInDataBase<CGimmickAccessFixData, GIMMICK_TYPE, 200, 200>,
                                 public ISingleton<CAllGimmickAccessFixData> {
public:
    static constexpr int32_t kFileId = 9792;
    const char* GetClassName() const override { return "CAllGimmickAccessFixData"; }
};
class CAllGimmickTypeFixData : public IAllAddInDataBase<CGimmickTypeFixData, GIMMICK_TYPE, 200, 200>,
                               public ISingleton<CAllGimmickTypeFixData> {
public:
    static constexpr int32_t kFileId = 9793;
    const char* GetClassName() const override { return "CAllGimmickTypeFixData"; }
};
class CAllGimmickUseControlFixData
    : public IAllAddInDataBase<CGimmickUseControlFixData, E_GIMMICK_GROUP_ID, 200, 200>,
      public ISingleton<CAllGimmickUseControlFixData> {
public:
    static constexpr int32_t kFileId = 9794;
    const char* GetClassName() const override { return "CAllGimmickUseControlFixData"; }
};
class CAllGoalConnectFixData : public IAllAddInDataBase<CGoalConnectFixData, E_STAGE_ID, 200, 200>,
                               public ISingleton<CAllGoalConnectFixData> {
public:
    static constexpr int32_t kFileId = 9795;
    const char* GetClassName() const override { return "CAllGoalConnectFixData"; }
};
class CAllGoalSectionConnectFixData : public IAllAddInDataBase<CGoalSectionConnectFixData, int32_t, 8, 8>,
                                      public ISingleton<CAllGoalSectionConnectFixData> {
public:
    static constexpr int32_t kFileId = 9796;
    const char* GetClassName() const override { return "CAllGoalSectionConnectFixData"; }
};
class CAllGunFixData : public IAllAddInDataBase<CGunFixData, E_GUN_ID, 50, 50>,
                       public ISingleton<CAllGunFixData> {
public:
    static constexpr int32_t kFileId = 9797;
    const char* GetClassName() const override { return "CAllGunFixData"; }
    virtual int32_t GetConstantValue() const { return 16; }
};
class CAllHackingBattleBonusCategoryData
    : public IAllAddInDataBase<CHackingBattleBonusCategoryData, E_HACKING_BATTLE_BONUS_CATEGORY, 16, 16>,
      public ISingleton<CAllHackingBattleBonusCategoryData> {
public:
    static constexpr int32_t kFileId = 9798;
    const char* GetClassName() const override { return "CAllHackingBattleBonusCategoryData"; }
};
class CAllHackingBattleBonusData
    : public IAllAddInDataBase<CHackingBattleBonusData, E_HACKING_BATTLE_BONUS, 33, 33>,
      public ISingleton<CAllHackingBattleBonusData> {
public:
    static constexpr int32_t kFileId = 9799;
    const char* GetClassName() const override { return "CAllHackingBattleBonusData"; }
};
class CAllItemFixData : public IAllAddInDataBase<CItemFixData, E_ITEM_ID, 1650, 1650>,
                        public ISingleton<CAllItemFixData> {
public:
    static constexpr int32_t kFileId = 9800;
    const char* GetClassName() const override { return "CAllItemFixData"; }
};
class CAllItemPointFixData : public IAllAddInDataBase<CItemPointFixData, E_ITEM_POINT_ID, 60, 60>,
                             public ISingleton<CAllItemPointFixData> {
public:
    static constexpr int32_t kFileId = 9801;
    const char* GetClassName() const override { return "CAllItemPointFixData"; }
};
class CAllItemShopFixData : public IAllAddInDataBase<CItemShopFixData, E_ITEM_SHOP_ID, 1000, 1000>,
                            public ISingleton<CAllItemShopFixData> {
public:
    static constexpr int32_t kFileId = 9802;
    const char* GetClassName() const override { return "CAllItemShopFixData"; }
};
class CAllJailFixData : public IAllAddInDataBase<CJailFixData, E_CITY_ID, 10, 10>,
                        public ISingleton<CAllJailFixData> {
public:
    static constexpr int32_t kFileId = 9803;
    const char* GetClassName() const override { return "CAllJailFixData"; }
};
class CAllKeyGuideTypeFixData : public IAllAddInDataBase<CKeyGuideTypeFixData, E_KEY_GUIDE_TYPE, 200, 200>,
                                public ISingleton<CAllKeyGuideTypeFixData> {
public:
    static constexpr int32_t kFileId = 9804;
    const char* GetClassName() const override { return "CAllKeyGuideTypeFixData"; }
};
class CAllMainMenuLayerFixData
    : public IAllAddInDataBase<CMainMenuLayerFixData, E_MAIN_MENU_LAYER_ID, 32, 32>,
      public ISingleton<CAllMainMenuLayerFixData> {
public:
    static constexpr int32_t kFileId = 9805;
    const char* GetClassName() const override { return "CAllMainMenuLayerFixData"; }
};
class CAllMinimapFixData : public IAllAddInDataBase<CMinimapFixData, E_MINIMAP_ID, 200, 200>,
                           public ISingleton<CAllMinimapFixData> {
public:
    static constexpr int32_t kFileId = 9806;
    const char* GetClassName() const override { return "CAllMinimapFixData"; }
};
class CAllMobGeneratorFixData
    : public IAllAddInDataBase<CMobGeneratorFixData, E_MOB_GENERATOR_ID, 2000, 2000>,
      public ISingleton<CAllMobGeneratorFixData> {
public:
    static constexpr int32_t kFileId = 9807;
    const char* GetClassName() const override { return "CAllMobGeneratorFixData"; }
};
class CAllMobItemAttachFixData : public IAllAddInDataBase<CMobItemAttachFixData, int32_t, 40, 40>,
                                 public ISingleton<CAllMobItemAttachFixData> {
public:
    static constexpr int32_t kFileId = 9808;
    const char* GetClassName() const override { return "CAllMobItemAttachFixData"; }
};
class CAllMobItemPatternFixData
    : public IAllAddInDataBase<CMobItemPatternFixData, E_MOB_BAGGAGE_PATTERN_ID, 100, 100>,
      public ISingleton<CAllMobItemPatternFixData> {
public:
    static constexpr int32_t kFileId = 9809;
    const char* GetClassName() const override { return "CAllMobItemPatternFixData"; }
};
class CAllMobPointFixData : public IAllAddInDataBase<CMobPointFixData, E_MOB_POINT_ID, 80, 80>,
                            public ISingleton<CAllMobPointFixData> {
public:
    static constexpr int32_t kFileId = 9810;
    const char* GetClassName() const override { return "CAllMobPointFixData"; }
};
class CAllMobSetFixData : public IAllAddInDataBase<CMobSetFixData, E_MOB_SET_ID, 1500, 1500>,
                          public ISingleton<CAllMobSetFixData> {
public:
    static constexpr int32_t kFileId = 9811;
    const char* GetClassName() const override { return "CAllMobSetFixData"; }
};
class CAllMobStageProbFixData : public IAllAddInDataBase<CMobStageProbFixData, int32_t, 200, 200>,
                                public ISingleton<CAllMobStageProbFixData> {
public:
    static constexpr int32_t kFileId = 9812;
    const char* GetClassName() const override { return "CAllMobStageProbFixData"; }
};
class CAllModelDirectionFixData
    : public IAllAddInDataBase<CModelDirectionFixData, E_MODEL_DIRECTION_ID, 32, 32>,
      public ISingleton<CAllModelDirectionFixData> {
public:
    static constexpr int32_t kFileId = 9813;
    const char* GetClassName() const override { return "CAllModelDirectionFixData"; }
};
class CAllModelSideFixData : public IAllAddInDataBase<CModelSideFixData, E_MODEL_SIDE_ID, 501, 501>,
                             public ISingleton<CAllModelSideFixData> {
public:
    static constexpr int32_t kFileId = 9817;
    const char* GetClassName() const override { return "CAllModelSideFixData"; }
};
class CAllMousePointFixData : public IAllAddInDataBase<CMousePointFixData, E_MOUSE_POINT_PANE_ID, 1051, 1051>,
                              public ISingleton<CAllMousePointFixData> {
public:
    static constexpr int32_t kFileId = 9818;
    const char* GetClassName() const override { return "CAllMousePointFixData"; }
};
class CAllMovieBgmCtrlFixData : public IAllAddInDataBase<CMovieBgmCtrlFixData, int32_t, 200, 200>,
                                public ISingleton<CAllMovieBgmCtrlFixData> {
public:
    static constexpr int32_t kFileId = 9819;
    const char* GetClassName() const override { return "CAllMovieBgmCtrlFixData"; }
    virtual CMovieBgmCtrlFixData* GetAtVirtual(int32_t slot) { return GetAt(slot); }
};
class CAllMoviecapFixData : public IAllAddInDataBase<CMoviecapFixData, int32_t, 2000, 2000>,
                            public ISingleton<CAllMoviecapFixData> {
public:
    static constexpr int32_t kFileId = 9643; // + language 0..7
    const char* GetClassName() const override { return "CAllMoviecapFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(int32_t id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllMovieFixData : public IAllAddInDataBase<CMovieFixData, E_MOVIE_ID, 200, 200>,
                         public ISingleton<CAllMovieFixData> {
public:
    static constexpr int32_t kFileId = 9820;
    const char* GetClassName() const override { return "CAllMovieFixData"; }
};
class CAllMovieVibrationCtrlFixData : public IAllAddInDataBase<CMovieVibrationCtrlFixData, int32_t, 200, 200>,
                                      public ISingleton<CAllMovieVibrationCtrlFixData> {
public:
    static constexpr int32_t kFileId = 9821;
    const char* GetClassName() const override { return "CAllMovieVibrationCtrlFixData"; }
    virtual CMovieVibrationCtrlFixData* GetAtVirtual(int32_t slot) { return GetAt(slot); }
};
class CAllNPCPositionPatternData
    : public IAllAddInDataBase<CNPCPositionPatternData, E_NPC_POSITION_PATTERN, 16, 16>,
      public ISingleton<CAllNPCPositionPatternData> {
public:
    static constexpr int32_t kFileId = 9822;
    const char* GetClassName() const override { return "CAllNPCPositionPatternData"; }
};
class CAllPlayableCharacterFixData
    : public IAllAddInDataBase<CPlayableCharacterFixData, E_PLAYABLE_CHARACTER_ID, 16, 16>,
      public ISingleton<CAllPlayableCharacterFixData> {
public:
    static constexpr int32_t kFileId = 9823;
    const char* GetClassName() const override { return "CAllPlayableCharacterFixData"; }
    CPlayableCharacterFixData* FindByIndex(int32_t index) {
        return FindById(static_cast<E_PLAYABLE_CHARACTER_ID>(index));
    }
};
class CAllPlayingRewardFixData
    : public IAllAddInDataBase<CPlayingRewardFixData, E_PLAYING_REWARD_ID, 256, 256>,
      public ISingleton<CAllPlayingRewardFixData> {
public:
    static constexpr int32_t kFileId = 9824;
    const char* GetClassName() const override { return "CAllPlayingRewardFixData"; }
};
class CAllPrivilegeFixData : public IAllAddInDataBase<CPrivilegeFixData, E_PRIVILEGE_ID, 64, 64>,
                             public ISingleton<CAllPrivilegeFixData> {
public:
    static constexpr int32_t kFileId = 9825;
    const char* GetClassName() const override { return "CAllPrivilegeFixData"; }
};
class CAllRealSpeechTalkFixData
    : public IAllAddInDataBase<CRealSpeechTalkFixData, E_SPEECH_TALK_ID, 6000, 6000>,
      public ISingleton<CAllRealSpeechTalkFixData> {
public:
    static constexpr int32_t kFileId = 9826;
    const char* GetClassName() const override { return "CAllRealSpeechTalkFixData"; }
};
class CAllRealSpeechTalkTextData
    : public IAllAddInDataBase<CRealSpeechTalkTextData, E_SPEECH_TALK_ID, 6000, 6000> {
public:
    static constexpr int32_t kFileId = 9651; // + language 0..7
    const char* GetClassName() const override { return "CAllRealSpeechTalkTextData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_SPEECH_TALK_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllRecipeFixData : public IAllAddInDataBase<CRecipeFixData, E_RECIPE_ID, 150, 150>,
                          public ISingleton<CAllRecipeFixData> {
public:
    static constexpr int32_t kFileId = 9827;
    const char* GetClassName() const override { return "CAllRecipeFixData"; }
};
class CAllRequestFixData : public IAllAddInDataBase<CRequestFixData, E_REQUEST_ID, 100, 100>,
                           public ISingleton<CAllRequestFixData> {
public:
    static constexpr int32_t kFileId = 9828;
    const char* GetClassName() const override { return "CAllRequestFixData"; }
};
class CAllRequestTermsFixData : public IAllAddInDataBase<CRequestTermsFixData, E_REQUEST_TERMS_ID, 200, 200>,
                                public ISingleton<CAllRequestTermsFixData> {
public:
    static constexpr int32_t kFileId = 9829;
    const char* GetClassName() const override { return "CAllRequestTermsFixData"; }
    // Both also reset the derived lists.
    void Clear() override;
    void OnBound() override;
    // Terms owned by request 0..99 (s8 at 18 of a term row): their count and the first five ids in row
    // order; -1 beyond them.
    int32_t GetRequestTermCount(int32_t request) const { return m_requestTerms.Count(request); }
    int32_t GetRequestTerm(int32_t request, int32_t index) const {
        return m_requestTerms.Get(request, index);
    }

private:
    CGroupedIdLists<100, 5> m_requestTerms;
};
class CAllResistFixData : public IAllAddInDataBase<CResistFixData, E_RESIST_ID, 20, 20>,
                          public ISingleton<CAllResistFixData> {
public:
    static constexpr int32_t kFileId = 9830;
    const char* GetClassName() const override { return "CAllResistFixData"; }
};
class CAllRewardFixData : public IAllAddInDataBase<CRewardFixData, E_REWARD_ID, 2200, 2200>,
                          public ISingleton<CAllRewardFixData> {
public:
    static constexpr int32_t kFileId = 9831;
    const char* GetClassName() const override { return "CAllRewardFixData"; }
};
class CAllRimFixData : public IAllAddInDataBase<CRimFixData, E_RIM_TYPE, 64, 64>,
                       public ISingleton<CAllRimFixData> {
public:
    static constexpr int32_t kFileId = 9832;
    const char* GetClassName() const override { return "CAllRimFixData"; }
};
class CAllSafeRoomFixData : public IAllAddInDataBase<CSafeRoomFixData, E_SAFE_ROOM_ID, 200, 200>,
                            public ISingleton<CAllSafeRoomFixData> {
public:
    static constexpr int32_t kFileId = 9833;
    const char* GetClassName() const override { return "CAllSafeRoomFixData"; }
    // Per stage 0..199 (s16 at 16): the first eight usable rooms (name row s16 at 14 not negative) in
    // row order, and a ninth as the extra room.
    void OnBound() override;
    void Clear() override;
    int32_t GetStageSafeRoomCount(int32_t stage) const;
    // Room i (0..7) of the stage, or 255.
    int32_t GetStageSafeRoom(int32_t stage, int32_t index) const;
    // The stage's extra room, or 255.
    int32_t GetStageExtraSafeRoom(int32_t stage) const;

private:
    struct S_STAGE_ROOMS {
        uint8_t count = 0;
        uint8_t rooms[8] = {255, 255, 255, 255, 255, 255, 255, 255};
        uint8_t extra = 255;
    };
    S_STAGE_ROOMS m_stages[200] = {};
};
class CAllScreenLayoutFixData : public IAllAddInDataBase<CScreenLayoutFixData, int32_t, 199, 199>,
                                public ISingleton<CAllScreenLayoutFixData> {
public:
    static constexpr int32_t kFileId = 9834;
    const char* GetClassName() const override { return "CAllScreenLayoutFixData"; }
};
class CAllSearchLightFixData : public IAllAddInDataBase<CSearchLightFixData, E_SEARCH_LIGHT_ID, 60, 60>,
                               public ISingleton<CAllSearchLightFixData> {
public:
    static constexpr int32_t kFileId = 9835;
    const char* GetClassName() const override { return "CAllSearchLightFixData"; }
};
// Sequence characters, also found by their 32-bit character key (unsigned order).
class CAllSequenceCharacterFixData : public IAllAddInDataBase<CSequenceCharacterFixData, int16_t, 500, 500>,
                                     public ISingleton<CAllSequenceCharacterFixData> {
public:
    static constexpr int32_t kFileId = 9836;
    CAllSequenceCharacterFixData();
    const char* GetClassName() const override { return "CAllSequenceCharacterFixData"; }
    void OnBound() override;
    // The row object of the key, or null.
    CSequenceCharacterFixData* FindByKey(uint32_t key) const;

private:
    CSortedIndex m_index;
};
class CAllSequenceEventFixData
    : public IAllAddInDataBase<CSequenceEventFixData, E_SEQUENCE_EVENT_ID, 1000, 1000>,
      public ISingleton<CAllSequenceEventFixData> {
public:
    static constexpr int32_t kFileId = 9837;
    const char* GetClassName() const override { return "CAllSequenceEventFixData"; }
};
class CAllSequenceExpressionFixData
    : public IAllAddInDataBase<CSequenceExpressionFixData, E_FACE_EXPRESS_ID, 50, 50>,
      public ISingleton<CAllSequenceExpressionFixData> {
public:
    static constexpr int32_t kFileId = 9838;
    const char* GetClassName() const override { return "CAllSequenceExpressionFixData"; }
};
// Special expressions, also found by the triple (character, variant, expression index).
class CAllSequenceSpecialExpressionFixData
    : public IAllAddInDataBase<CSequenceSpecialExpressionFixData, int32_t, 100, 100>,
      public ISingleton<CAllSequenceSpecialExpressionFixData> {
public:
    static constexpr int32_t kFileId = 9839;
    CAllSequenceSpecialExpressionFixData();
    const char* GetClassName() const override { return "CAllSequenceSpecialExpressionFixData"; }
    void OnBound() override;
    // Fills the entry's value (the expression id) for its key triple; false when absent.
    bool FindByKey(S_SORTED_ENTRY* entry) const;

private:
    CSortedIndex m_index;
};
// Special neck bends, also found by their 32-bit name hash (signed order).
class CAllSequenceSpecialNeckBendFixData
    : public IAllAddInDataBase<CSequenceSpecialNeckBendFixData, int32_t, 512, 512>,
      public ISingleton<CAllSequenceSpecialNeckBendFixData> {
public:
    static constexpr int32_t kFileId = 9840;
    // The hash that never stands for a bend.
    static constexpr int32_t kReservedKey = 0;
    CAllSequenceSpecialNeckBendFixData();
    const char* GetClassName() const override { return "CAllSequenceSpecialNeckBendFixData"; }
    void OnBound() override;
    bool FindByKey(S_SORTED_ENTRY* entry) const;

private:
    CSortedIndex m_index;
};
class CAllSequenceSubEventFixData : public IAllAddInDataBase<CSequenceSubEventFixData, int16_t, 500, 500>,
                                    public ISingleton<CAllSequenceSubEventFixData> {
public:
    static constexpr int32_t kFileId = 9841;
    const char* GetClassName() const override { return "CAllSequenceSubEventFixData"; }
};
class CAllSequenceUmbraneFixData : public IAllAddInDataBase<CSequenceUmbraneFixData, E_UMBRANE_ID, 101, 101>,
                                   public ISingleton<CAllSequenceUmbraneFixData> {
public:
    static constexpr int32_t kFileId = 9842;
    const char* GetClassName() const override { return "CAllSequenceUmbraneFixData"; }
};
class CAllShakeFixData : public IAllAddInDataBase<CShakeFixData, E_SHAKE_ID, 64, 64>,
                         public ISingleton<CAllShakeFixData> {
public:
    static constexpr int32_t kFileId = 9843;
    const char* GetClassName() const override { return "CAllShakeFixData"; }
};
class CAllShivaneMoveCameraFixData : public IAllAddInDataBase<CShivaneMoveCameraFixData, int16_t, 1010, 1010>,
                                     public ISingleton<CAllShivaneMoveCameraFixData> {
public:
    static constexpr int32_t kFileId = 9844;
    const char* GetClassName() const override { return "CAllShivaneMoveCameraFixData"; }
};
class CAllShopFixData : public IAllAddInDataBase<CShopFixData, E_SHOP_NAME_ID, 256, 256>,
                        public ISingleton<CAllShopFixData> {
public:
    static constexpr int32_t kFileId = 9845;
    const char* GetClassName() const override { return "CAllShopFixData"; }
};
class CAllShortcutFixData : public IAllAddInDataBase<CShortcutFixData, E_SHORTCUT_ID, 200, 200>,
                            public ISingleton<CAllShortcutFixData> {
public:
    static constexpr int32_t kFileId = 9846;
    const char* GetClassName() const override { return "CAllShortcutFixData"; }
};
class CAllSituationSetDataFixData : public IAllAddInDataBase<CSituationSetDataFixData, int32_t, 200, 200>,
                                    public ISingleton<CAllSituationSetDataFixData> {
public:
    static constexpr int32_t kFileId = 9847;
    const char* GetClassName() const override { return "CAllSituationSetDataFixData"; }
};
class CAllSkillFixData : public IAllAddInDataBase<CSkillFixData, E_SKILL_ID, 700, 700>,
                         public ISingleton<CAllSkillFixData> {
public:
    static constexpr int32_t kFileId = 9848;
    const char* GetClassName() const override { return "CAllSkillFixData"; }
};
class CAllSkillInheritTypeFixData
    : public IAllAddInDataBase<CSkillInheritTypeFixData, E_SKILL_INHERIT_TYPE, 32, 32>,
      public ISingleton<CAllSkillInheritTypeFixData> {
public:
    static constexpr int32_t kFileId = 9849;
    const char* GetClassName() const override { return "CAllSkillInheritTypeFixData"; }
};
class CAllSnsGroupFixData : public IAllAddInDataBase<CSnsGroupFixData, E_SNSGROUP_ID, 500, 500>,
                            public ISingleton<CAllSnsGroupFixData> {
public:
    static constexpr int32_t kFileId = 9850;
    const char* GetClassName() const override { return "CAllSnsGroupFixData"; }
};
class CAllSnsMemberFixData : public IAllAddInDataBase<CSnsMemberFixData, E_SNSMEMBER_ID, 1000, 1000>,
                             public ISingleton<CAllSnsMemberFixData> {
public:
    static constexpr int32_t kFileId = 9851;
    const char* GetClassName() const override { return "CAllSnsMemberFixData"; }
};
class CAllSnsMesFixData : public IAllAddInDataBase<CSnsFixData, E_SNSMES_ID, 1000, 1000>,
                          public ISingleton<CAllSnsMesFixData> {
public:
    static constexpr int32_t kFileId = 9659; // + language 0..7
    const char* GetClassName() const override { return "CAllSnsMesFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_SNSMES_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
    // Queues the messages of a group (s16 at 6 of a row), in row order and with message numbers (the
    // ids) below 1000, into the phone-message queue registered with SetPhoneMessageQueue, and records
    // the group there; without a queue nothing happens.
    void QueueGroup(int32_t group);
};
// The phone-message queue of the 2D main object, which registers it (null: none).
class IPhoneMessageQueue {
public:
    virtual void QueueMessage(int32_t message) = 0;
    virtual void SetQueuedGroup(int32_t group) = 0;

protected:
    ~IPhoneMessageQueue() = default;
};
void SetPhoneMessageQueue(IPhoneMessageQueue* queue);
// The phone-message window registers how it shows one message (null: none). ShowSnsMessage hands it a
// message of the table (id 0..999 with a row); false when the table, the row or the viewer is missing.
using PhoneMessageViewer = void (*)(int32_t message);
void SetPhoneMessageViewer(PhoneMessageViewer viewer);
bool ShowSnsMessage(CAllSnsMesFixData* table, int32_t id);
class CAllSpeechTalkFixData : public IAllAddInDataBase<CSpeechTalkFixData, E_SPEECH_TALK_ID, 6000, 6000>,
                              public ISingleton<CAllSpeechTalkFixData> {
public:
    static constexpr int32_t kFileId = 9852;
    const char* GetClassName() const override { return "CAllSpeechTalkFixData"; }
};
class CAllSpeechTalkTextData : public IAllAddInDataBase<CSpeechTalkTextData, E_SPEECH_TALK_ID, 6000, 6000> {
public:
    static constexpr int32_t kFileId = 9667; // + language 0..7
    const char* GetClassName() const override { return "CAllSpeechTalkTextData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_SPEECH_TALK_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllStageChapterFixData : public IAllAddInDataBase<CStageChapterFixData, E_STAGE_ID, 200, 200>,
                                public ISingleton<CAllStageChapterFixData> {
public:
    static constexpr int32_t kFileId = 9853;
    const char* GetClassName() const override { return "CAllStageChapterFixData"; }
};
class CAllStageConnectDstFixData : public IAllAddInDataBase<CStageConnectDstFixData, int32_t, 600, 600>,
                                   public ISingleton<CAllStageConnectDstFixData> {
public:
    static constexpr int32_t kFileId = 9854;
    const char* GetClassName() const override { return "CAllStageConnectDstFixData"; }
};
class CAllStageConnectFixData : public IAllAddInDataBase<CStageConnectFixData, E_STAGE_CONNECT_ID, 600, 600>,
                                public ISingleton<CAllStageConnectFixData> {
public:
    static constexpr int32_t kFileId = 9855;
    const char* GetClassName() const override { return "CAllStageConnectFixData"; }
};
class CAllStageFixData : public IAllAddInDataBase<CStageFixData, E_STAGE_ID, 200, 200>,
                         public ISingleton<CAllStageFixData> {
public:
    static constexpr int32_t kFileId = 9856;
    const char* GetClassName() const override { return "CAllStageFixData"; }
};
class CAllStageObjEffectFixData : public IAllAddInDataBase<CStageObjEffectFixData, int32_t, 200, 200>,
                                  public ISingleton<CAllStageObjEffectFixData> {
public:
    static constexpr int32_t kFileId = 9857;
    const char* GetClassName() const override { return "CAllStageObjEffectFixData"; }
};
class CAllStageSectionFixData : public IAllAddInDataBase<CStageSectionFixData, E_STAGE_SECTION_ID, 200, 200>,
                                public ISingleton<CAllStageSectionFixData> {
public:
    static constexpr int32_t kFileId = 9858;
    const char* GetClassName() const override { return "CAllStageSectionFixData"; }
    // The first row in table order whose keys (s16 stage at 14, s16 area at 16) are the pair, or whose
    // section id (the id, s16 at 12) is the given one; null when none.
    CStageSectionFixData* FindByPair(int32_t stage, int32_t area);
    CStageSectionFixData* FindBySectionId(int32_t sectionId);
};
class CAllStillPackConvertFixData
    : public IAllAddInDataBase<CStillPackConvertFixData, E_STILL_PACK_ID, 150, 150>,
      public ISingleton<CAllStillPackConvertFixData> {
public:
    static constexpr int32_t kFileId = 9859;
    const char* GetClassName() const override { return "CAllStillPackConvertFixData"; }
};
class CAllStoryFixData : public IAllAddInDataBase<CStoryFixData, E_STORY_DATA_ID, 700, 700>,
                         public ISingleton<CAllStoryFixData> {
public:
    static constexpr int32_t kFileId = 9860;
    const char* GetClassName() const override { return "CAllStoryFixData"; }
};
class CAllSystemTalkFixData : public IAllAddInDataBase<CSystemTalkFixData, E_SYSTEM_TALK_ID, 700, 700>,
                              public ISingleton<CAllSystemTalkFixData> {
public:
    static constexpr int32_t kFileId = 9861;
    const char* GetClassName() const override { return "CAllSystemTalkFixData"; }
};
class CAllSystemTalkTextData : public IAllAddInDataBase<CSystemTalkTextData, E_SYSTEM_TALK_ID, 700, 700> {
public:
    static constexpr int32_t kFileId = 9675; // + language 0..7
    const char* GetClassName() const override { return "CAllSystemTalkTextData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_SYSTEM_TALK_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTextConditionFixData : public IAllAddInDataBase<CTextConditionFixData, E_CONDMES_ID, 100, 100> {
public:
    static constexpr int32_t kFileId = 9683; // + language 0..7
    const char* GetClassName() const override { return "CAllTextConditionFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_CONDMES_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTextGoalFixData : public IAllAddInDataBase<CTextGoalFixData, int32_t, 200, 200> {
public:
    static constexpr int32_t kFileId = 9691; // + language 0..7
    const char* GetClassName() const override { return "CAllTextGoalFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(int32_t id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTextRequestFixData : public IAllAddInDataBase<CTextRequestFixData, E_REQUEST_ID, 100, 100> {
public:
    static constexpr int32_t kFileId = 9699; // + language 0..7
    const char* GetClassName() const override { return "CAllTextRequestFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(E_REQUEST_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTextSentenceFixData
    : public IAllAddInDataBase<CTextSentenceFixData, TEXTSENTENCE_STR_ID, 1250, 1250> {
public:
    static constexpr int32_t kFileId = 9707; // + language 0..7
    const char* GetClassName() const override { return "CAllTextSentenceFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(TEXTSENTENCE_STR_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTextSteamFixData : public IAllAddInDataBase<CTextSteamFixData, TEXTSTEAM_STR_ID, 1000, 1000> {
public:
    static constexpr int32_t kFileId = 9715; // + language 0..7
    const char* GetClassName() const override { return "CAllTextSteamFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(TEXTSTEAM_STR_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTexturePackFixData : public IAllAddInDataBase<CTexturePackFixData, TEXTUREPACK_STR_ID, 5107, 5107> {
public:
    static constexpr int32_t kFileId = 9723; // + language 0..7
    const char* GetClassName() const override { return "CAllTexturePackFixData"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(TEXTUREPACK_STR_ID id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTextWordFixData_BigSize : public IAllAddInDataBase<CTextWordFixData_BigSize, int16_t, 1700, 1700> {
public:
    static constexpr int32_t kFileId = 9731; // + language 0..7
    const char* GetClassName() const override { return "CAllTextWordFixData_BigSize"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(int16_t id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTextWordFixData_NormalSize
    : public IAllAddInDataBase<CTextWordFixData_NormalSize, int16_t, 500, 500> {
public:
    static constexpr int32_t kFileId = 9739; // + language 0..7
    const char* GetClassName() const override { return "CAllTextWordFixData_NormalSize"; }
    // The text of a row's column; the empty text for a missing row, column or string.
    const char* GetTextById(int16_t id, int32_t column = 0) const {
        const auto* row = FindById(id);
        return row != nullptr ? GetText(row->GetTextOffset(column)) : "";
    }
};
class CAllTreasurelFixData : public IAllAddInDataBase<CTreasureFixData, E_TREASURE_ID, 200, 200>,
                             public ISingleton<CAllTreasurelFixData> {
public:
    static constexpr int32_t kFileId = 9862;
    const char* GetClassName() const override { return "CAllTreasurelFixData"; }
    CAllTreasurelFixData();
    // Rows by (treasure set 0..9 at byte 2, index 0..29 at byte 3); the first row of a pair wins.
    void OnBound() override;
    void Clear() override;
    // Removing a row moves the later rows' slots: the index is rebuilt.
    bool Remove(E_TREASURE_ID id) override;
    CTreasureFixData* GetTreasureRow(int32_t set, int32_t index) const;
    CTreasureFixData* fix_get_member(int32_t table, int32_t number) const {
        return GetTreasureRow(table, number);
    }

private:
    int16_t m_slots[10][30]; // row slots, -1 none
};
class CAllTrophyFixData : public IAllAddInDataBase<CTrophyFixData, int32_t, 47, 47>,
                          public ISingleton<CAllTrophyFixData> {
public:
    static constexpr int32_t kFileId = 9863;
    const char* GetClassName() const override { return "CAllTrophyFixData"; }
};
class CAllTutorialFixData : public IAllAddInDataBase<CTutorialFixData, E_CUTIN_HELP_ID, 200, 200>,
                            public ISingleton<CAllTutorialFixData> {
public:
    static constexpr int32_t kFileId = 9864;
    const char* GetClassName() const override { return "CAllTutorialFixData"; }
};
class CAllUmbraneFixData : public IAllAddInDataBase<CUmbraneFixData, E_UMBRANE_ID, 101, 101>,
                           public ISingleton<CAllUmbraneFixData> {
public:
    static constexpr int32_t kFileId = 9865;
    const char* GetClassName() const override { return "CAllUmbraneFixData"; }
    // The level rank table: every bound umbrane ordered by ascending base level (s16 at 10), ties by id.
    void OnBound() override;
    void Clear() override;
    int32_t GetLevelRankCount() const { return m_rankCount; }
    // Umbrane id at rank i; -1 outside.
    int32_t GetLevelRank(int32_t rank) const { return rank >= 0 && rank < m_rankCount ? m_ranks[rank] : -1; }

private:
    int16_t m_ranks[101] = {};
    int32_t m_rankCount = 0;
};
class CAllUnionUmbraneFixData : public IAllAddInDataBase<CUnionUmbraneFixData, E_UNION_UMBRANE_ID, 500, 500>,
                                public ISingleton<CAllUnionUmbraneFixData> {
public:
    static constexpr int32_t kFileId = 9866;
    const char* GetClassName() const override { return "CAllUnionUmbraneFixData"; }
};
class CAllUnitParamFixData : public IAllAddInDataBase<CUnitParamFixData, E_UNIT_PARAM_ID, 800, 800>,
                             public ISingleton<CAllUnitParamFixData> {
public:
    static constexpr int32_t kFileId = 9867;
    const char* GetClassName() const override { return "CAllUnitParamFixData"; }
};
class CAllUnitTypeFixData : public IAllAddInDataBase<CUnitTypeFixData, E_UNITTYPE_DATA_ID, 700, 700>,
                            public ISingleton<CAllUnitTypeFixData> {
public:
    static constexpr int32_t kFileId = 9868;
    const char* GetClassName() const override { return "CAllUnitTypeFixData"; }
};
class CAllVoicePatternClerkFixData
    : public IAllAddInDataBase<CVoicePatternClerkFixData, E_SHOP_CLERK_ID, 20, 20>,
      public ISingleton<CAllVoicePatternClerkFixData> {
public:
    static constexpr int32_t kFileId = 9869;
    const char* GetClassName() const override { return "CAllVoicePatternClerkFixData"; }
    virtual int32_t GetConstantValue() const { return 16; }
};
class CAllVoicePatternPlayableFixData
    : public IAllAddInDataBase<CVoicePatternPlayableFixData, E_PLAYABLE_CHARACTER_ID, 16, 16>,
      public ISingleton<CAllVoicePatternPlayableFixData> {
public:
    static constexpr int32_t kFileId = 9870;
    const char* GetClassName() const override { return "CAllVoicePatternPlayableFixData"; }
    virtual int32_t GetConstantValue() const { return 16; }
};
class CAllWarpToriiFixData : public IAllAddInDataBase<CWarpToriiFixData, E_WARP_TORII_ID, 30, 30>,
                             public ISingleton<CAllWarpToriiFixData> {
public:
    static constexpr int32_t kFileId = 9871;
    const char* GetClassName() const override { return "CAllWarpToriiFixData"; }
};
class CAllWeaponFixData : public IAllAddInDataBase<CWeaponFixData, E_WEAPON_ID, 500, 500>,
                          public ISingleton<CAllWeaponFixData> {
public:
    static constexpr int32_t kFileId = 9872;
    const char* GetClassName() const override { return "CAllWeaponFixData"; }
    virtual int32_t GetConstantValue() const { return 16; }
};
class CAllWeaponPatternChangeData
    : public IAllAddInDataBase<CWeaponPatternChangeData, E_WEAPON_PATTERN_CHANGE_ID, 50, 50>,
      public ISingleton<CAllWeaponPatternChangeData> {
public:
    static constexpr int32_t kFileId = 9873;
    const char* GetClassName() const override { return "CAllWeaponPatternChangeData"; }
};
class CAllWeaponPatternData : public IAllAddInDataBase<CWeaponPatternData, E_WEAPON_PATTERN_ID, 550, 550>,
                              public ISingleton<CAllWeaponPatternData> {
public:
    static constexpr int32_t kFileId = 9874;
    const char* GetClassName() const override { return "CAllWeaponPatternData"; }
};

// File ids of the three model resource tables.
inline constexpr int32_t kFileId_ITEM_MODEL = 9814;
inline constexpr int32_t kFileId_PARTS_MODEL = 9815;
inline constexpr int32_t kFileId_WEAPON_MODEL = 9816;

// Text tables of one language live in the text container; the others are singletons.
class CTextContainer {
public:
    CAllGeneralSpeechTextData m_GeneralSpeechTextData;
    CAllRealSpeechTalkTextData m_RealSpeechTalkTextData;
    CAllSpeechTalkTextData m_SpeechTalkTextData;
    CAllSystemTalkTextData m_SystemTalkTextData;
    CAllTextConditionFixData m_TextConditionFixData;
    CAllTextGoalFixData m_TextGoalFixData;
    CAllTextRequestFixData m_TextRequestFixData;
    CAllTextSentenceFixData m_TextSentenceFixData;
    CAllTextSteamFixData m_TextSteamFixData;
    CAllTexturePackFixData m_TexturePackFixData;
    CAllTextWordFixData_BigSize m_TextWordFixData_BigSize;
    CAllTextWordFixData_NormalSize m_TextWordFixData_NormalSize;
};

// Catalogue order of the tables, as an X-macro list: (table class, file id, language table, singleton).
#define QH_ADDIN_SINGLETON_TABLES(X)                                                                         \
    X(CAllAccessoryFixData, 9747, false)                                                                     \
    X(CAllAccessPointFixData, 9748, false)                                                                   \
    X(CAllActionCameraFixData, 9749, false)                                                                  \
    X(CAllAgitFixData, 9750, false)                                                                          \
    X(CAllAgitStillConvertFixData, 9751, false)                                                              \
    X(CAllAgitStillFaceConvertFixData, 9752, false)                                                          \
    X(CAllAlgoFixData, 9753, false)                                                                          \
    X(CAllArmorFixData, 9754, false)                                                                         \
    X(CAllBandFixData, 9755, false)                                                                          \
    X(CAllBandLevelFixData, 9756, false)                                                                     \
    X(CAllBandPanelFixData, 9757, false)                                                                     \
    X(CAllBattleBossPlaceFixData, 9758, false)                                                               \
    X(CAllBattleCommonGroupFixData, 9759, false)                                                             \
    X(CAllBattleCommonPlaceFixData, 9760, false)                                                             \
    X(CAllBodyModelResourceData, 9761, false)                                                                \
    X(CAllBonusFixData, 9762, false)                                                                         \
    X(CAllBtlFixData, 9763, false)                                                                           \
    X(CAllBtlSnFixData, 9764, false)                                                                         \
    X(CAllCameraPosFixData, 9765, false)                                                                     \
    X(CAllCameraPosSetFixData, 9766, false)                                                                  \
    X(CAllCampingCarItemFixData, 9767, false)                                                                \
    X(CAllChangeBattleBGMFixData, 9768, false)                                                               \
    X(CAllCommandGuideFixData, 9769, false)                                                                  \
    X(CAllConditionData, 9770, false)                                                                        \
    X(CAllConditionTypeData, 9771, false)                                                                    \
    X(CAllConvertSE, 9772, false)                                                                            \
    X(CAllCutInDirectionFixData, 9773, false)                                                                \
    X(CAllCutInEyeFixData, 9774, false)                                                                      \
    X(CAllCutInHelpTextFixData, 9611, true)                                                                  \
    X(CAllDateSituationFixData, 9775, false)                                                                 \
    X(CAllDifficultyFixData, 9776, false)                                                                    \
    X(CAllDlcFixData, 9619, true)                                                                            \
    X(CAllEffectColorFixData, 9777, false)                                                                   \
    X(CAllENMovieCaptionCueData, 9778, false)                                                                \
    X(CAllEnvSetFixData, 9779, false)                                                                        \
    X(CAllEyeDirectionData, 9780, false)                                                                     \
    X(CAllEyeMouseFixData, 9781, false)                                                                      \
    X(CAllFaceAspectData, 9782, false)                                                                       \
    X(CAllFilterFixData, 9783, false)                                                                        \
    X(CAllFilterSetFixData, 9784, false)                                                                     \
    X(CAllGayaFixData, 9627, true)                                                                           \
    X(CAllGayaGroupFixData, 9785, false)                                                                     \
    X(CAllGayaVoiceGroupFixData, 9786, false)                                                                \
    X(CAllGeneralSpeechCategoryFixData, 9787, false)                                                         \
    X(CAllGeneralSpeechFixData, 9788, false)                                                                 \
    X(CAllGeneralSpeechSetFixData, 9789, false)                                                              \
    X(CAllGeneralSpeechSetFlowFixData, 9790, false)                                                          \
    X(CAllGeneralSpeechSetGroupFixData, 9791, false)                                                         \
    X(CAllGimmickAccessFixData, 9792, false)                                                                 \
    X(CAllGimmickTypeFixData, 9793, false)                                                                   \
    X(CAllGimmickUseControlFixData, 9794, false)                                                             \
    X(CAllGoalConnectFixData, 9795, false)                                                                   \
    X(CAllGoalSectionConnectFixData, 9796, false)                                                            \
    X(CAllGunFixData, 9797, false)                                                                           \
    X(CAllHackingBattleBonusCategoryData, 9798, false)                                                       \
    X(CAllHackingBattleBonusData, 9799, false)                                                               \
    X(CAllItemFixData, 9800, false)                                                                          \
    X(CAllItemPointFixData, 9801, false)                                                                     \
    X(CAllItemShopFixData, 9802, false)                                                                      \
    X(CAllJailFixData, 9803, false)                                                                          \
    X(CAllKeyGuideTypeFixData, 9804, false)                                                                  \
    X(CAllMainMenuLayerFixData, 9805, false)                                                                 \
    X(CAllMinimapFixData, 9806, false)                                                                       \
    X(CAllMobGeneratorFixData, 9807, false)                                                                  \
    X(CAllMobItemAttachFixData, 9808, false)                                                                 \
    X(CAllMobItemPatternFixData, 9809, false)                                                                \
    X(CAllMobPointFixData, 9810, false)                                                                      \
    X(CAllMobSetFixData, 9811, false)                                                                        \
    X(CAllMobStageProbFixData, 9812, false)                                                                  \
    X(CAllModelDirectionFixData, 9813, false)                                                                \
    X(CAllModelSideFixData, 9817, false)                                                                     \
    X(CAllMousePointFixData, 9818, false)                                                                    \
    X(CAllMovieBgmCtrlFixData, 9819, false)                                                                  \
    X(CAllMoviecapFixData, 9643, true)                                                                       \
    X(CAllMovieFixData, 9820, false)                                                                         \
    X(CAllMovieVibrationCtrlFixData, 9821, false)                                                            \
    X(CAllNPCPositionPatternData, 9822, false)                                                               \
    X(CAllPlayableCharacterFixData, 9823, false)                                                             \
    X(CAllPlayingRewardFixData, 9824, false)                                                                 \
    X(CAllPrivilegeFixData, 9825, false)                                                                     \
    X(CAllRealSpeechTalkFixData, 9826, false)                                                                \
    X(CAllRecipeFixData, 9827, false)                                                                        \
    X(CAllRequestFixData, 9828, false)                                                                       \
    X(CAllRequestTermsFixData, 9829, false)                                                                  \
    X(CAllResistFixData, 9830, false)                                                                        \
    X(CAllRewardFixData, 9831, false)                                                                        \
    X(CAllRimFixData, 9832, false)                                                                           \
    X(CAllSafeRoomFixData, 9833, false)                                                                      \
    X(CAllScreenLayoutFixData, 9834, false)                                                                  \
    X(CAllSearchLightFixData, 9835, false)                                                                   \
    X(CAllSequenceCharacterFixData, 9836, false)                                                             \
    X(CAllSequenceEventFixData, 9837, false)                                                                 \
    X(CAllSequenceExpressionFixData, 9838, false)                                                            \
    X(CAllSequenceSpecialExpressionFixData, 9839, false)                                                     \
    X(CAllSequenceSpecialNeckBendFixData, 9840, false)                                                       \
    X(CAllSequenceSubEventFixData, 9841, false)                                                              \
    X(CAllSequenceUmbraneFixData, 9842, false)                                                               \
    X(CAllShakeFixData, 9843, false)                                                                         \
    X(CAllShivaneMoveCameraFixData, 9844, false)                                                             \
    X(CAllShopFixData, 9845, false)                                                                          \
    X(CAllShortcutFixData, 9846, false)                                                                      \
    X(CAllSituationSetDataFixData, 9847, false)                                                              \
    X(CAllSkillFixData, 9848, false)                                                                         \
    X(CAllSkillInheritTypeFixData, 9849, false)                                                              \
    X(CAllSnsGroupFixData, 9850, false)                                                                      \
    X(CAllSnsMemberFixData, 9851, false)                                                                     \
    X(CAllSnsMesFixData, 9659, true)                                                                         \
    X(CAllSpeechTalkFixData, 9852, false)                                                                    \
    X(CAllStageChapterFixData, 9853, false)                                                                  \
    X(CAllStageConnectDstFixData, 9854, false)                                                               \
    X(CAllStageConnectFixData, 9855, false)                                                                  \
    X(CAllStageFixData, 9856, false)                                                                         \
    X(CAllStageObjEffectFixData, 9857, false)                                                                \
    X(CAllStageSectionFixData, 9858, false)                                                                  \
    X(CAllStillPackConvertFixData, 9859, false)                                                              \
    X(CAllStoryFixData, 9860, false)                                                                         \
    X(CAllSystemTalkFixData, 9861, false)                                                                    \
    X(CAllTreasurelFixData, 9862, false)                                                                     \
    X(CAllTrophyFixData, 9863, false)                                                                        \
    X(CAllTutorialFixData, 9864, false)                                                                      \
    X(CAllUmbraneFixData, 9865, false)                                                                       \
    X(CAllUnionUmbraneFixData, 9866, false)                                                                  \
    X(CAllUnitParamFixData, 9867, false)                                                                     \
    X(CAllUnitTypeFixData, 9868, false)                                                                      \
    X(CAllVoicePatternClerkFixData, 9869, false)                                                             \
    X(CAllVoicePatternPlayableFixData, 9870, false)                                                          \
    X(CAllWarpToriiFixData, 9871, false)                                                                     \
    X(CAllWeaponFixData, 9872, false)                                                                        \
    X(CAllWeaponPatternChangeData, 9873, false)                                                              \
    X(CAllWeaponPatternData, 9874, false)

// The three model resource tables.
using CAllItemModelResourceTable =
    CAllModelResourceData<CModelResourceData<E_ITEM_MODEL_ID, P0300_cgdata_obj>, E_ITEM_MODEL_ID, 170>;
using CAllPartsModelResourceTable =
    CAllModelResourceData<CModelResourceData<E_PARTS_MODEL_ID, P0300_cgdata_prt>, E_PARTS_MODEL_ID, 550>;
using CAllWeaponModelResourceTable =
    CAllModelResourceData<CModelResourceData<E_WEAPON_MODEL_ID, P0300_cgdata_wpn>, E_WEAPON_MODEL_ID, 600>;

// Creates every singleton table (empty).
void CreateAddInTables();
// Loads every singleton table from its file, language tables from base + language (0..7), in catalogue
// order; results are not looked at (a missing file leaves an empty table).
void LoadAddInTablesForLanguage(int32_t language);
void DestroyAddInTables();
