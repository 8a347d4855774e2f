// A small text assembler over the module-image writer: declarations and instructions written as text,
// one per line, so test programs read like listings.
//
//   .var   NAME int|dec|bool VALUE [export]      a variable (decimals like 1.5)
//   .var   NAME array COUNT [export]             an array head (its elements are declared after it)
//   .var   NAME struct CELLS [export]
//   .var   NAME host [INDEX] [export]            a host-function variable
//   .var   NAME import IMPORT_INDEX
//   .func  NAME LABEL [export]                   a script-function variable entering at LABEL
//   .import NAME KIND                            an import expecting a variable kind number
//   .string TEXT                                 a string constant (the rest of the line)
//   LABEL:                                       binds a label at the next instruction (which may
//                                                follow on the same line)
//   MNEMONIC operands...                         e.g. PUSH_INT 5, PUSH_VAR sum, JUMP_IF_FALSE done,
//                                                PUSH_BLOCK 1 0, BLOCK_BEGIN 2 int:0 dec:1.5
//
// Variable operands take a declared name or a number; offset operands take a label; '#' starts a comment.
#pragma once

#include "testing/script/module_image_writer.h"

#include <string>

namespace zop::test {

// Appends the listing to the writer; false with a message naming the line on the first error.
bool Assemble(CModuleImageWriter& writer, const std::string& text, std::string* error = nullptr);

} // namespace zop::test
