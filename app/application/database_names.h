// The resource packages and databases the application opens at start-up, in the order it opens them. The
// sample data writer writes the same names, so the two cannot drift apart.
#pragma once

namespace app_data {

inline constexpr const char* kSystemPackages[8] = {
    "system.rdb",          "WEXOSystemResource.rdb", "MaterialEditor.rdb", "FieldEditor4.rdb",
    "CharacterEditor.rdb", "ScreenLayout.rdb",       "SequenceEditor.rdb", "RRPreview.rdb"};

// Pushed as layers when the application's resources load.
inline constexpr const char* kProjectDatabases[] = {"ProjectCommonResource.zevra.wexoscndb",
                                                    "EnvironmentCommonResource.zevra.wexosingletondb",
                                                    "FE4CommonResource.zevra.wexosingletondb",
                                                    "EM3CommonResource.zevra.wexosingletondb",
                                                    "SLECommonResource.zevra.wexosingletondb",
                                                    "MaterialCommonResource.zevra.wexosingletondb",
                                                    "FieldEditor4ScriptProject",
                                                    "ScreenLayoutEditorScriptProject",
                                                    "ScreenLayoutEditor.Common.sound.wexosingletondb",
                                                    "SQECommonResource.zevra.wexosingletondb",
                                                    "SQECommonResource.zevra.wexoscndb"};

// Pushed after the voice databases.
inline constexpr const char* kEditorDatabases[] = {"TechPreviewShaderProject",
                                                   "TechPreviewScriptProject",
                                                   "EnvironmentEditorScriptProject",
                                                   "CharacterEditorScriptProject",
                                                   "CharacterEditorBehaviorScriptProject",
                                                   "CharacterEditorRealtimeRigScriptProject",
                                                   "AutomatonEditorDocumentProject",
                                                   "TechPreview.wexosingletondb",
                                                   "CharacterEditor.shader.wexosingletondb",
                                                   "CharacterEditor.wexosingletondb",
                                                   "CharacterEditor.wexoscndb",
                                                   "Field_Common.wexosingletondb",
                                                   "Field_Common.sound.wexosingletondb",
                                                   "Field_Common.effect.wexosingletondb",
                                                   "VireonEditor.wexosingletondb",
                                                   "Field_Common.lamp.ies.wexosingletondb",
                                                   "EnvironmentEditor.wexosingletondb",
                                                   "MaterialEditor.wexosingletondb",
                                                   "TechPreviewCommon.wexoscndb",
                                                   "TechPreviewPB2ClusteredShading.wexoscndb"};

// The voice text languages' sound databases: English first, then the common one.
inline constexpr const char* kVoiceDatabases[2] = {"SoundEditor.Common.enUS.wexosingletondb",
                                                   "SoundEditor.Common.wexosingletondb"};

// Pushed when the game starts.
inline constexpr const char* kStartupDatabases[2] = {"Field_Common.character.level.wexosingletondb",
                                                     "ProjectShaderCache_PD.zevra.wexoscndb"};

} // namespace app_data
