// Test support of the special-purpose shader tests: interface-only program declarations, a device fixture
// that builds shaders of a class from a written binary, and readers of parameter values and recordings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl::test {

inline plat::sbc::S_VARIABLE Variable(const char* name, uint32_t offset, uint32_t size) {
    plat::sbc::S_VARIABLE v;
    v.name = name;
    v.startOffset = offset;
    v.size = size;
    return v;
}

inline plat::sbc::S_BINDING CBufferAt(const char* name, uint32_t slot) {
    plat::sbc::S_BINDING b;
    b.name = name;
    b.type = plat::sbc::E_SIT_CBUFFER;
    b.bindPoint = slot;
    return b;
}

// A constant buffer whose variables follow each other 16-byte aligned, each `sizes[i]` bytes.
inline plat::sbc::S_CONSTANT_BUFFER PackedBuffer(const char* name, std::initializer_list<const char*> names,
                                                 std::initializer_list<uint32_t> sizes) {
    plat::sbc::S_CONSTANT_BUFFER buffer{name, 0, 0, plat::sbc::E_CB_CBUFFER, {}};
    uint32_t offset = 0;
    auto size = sizes.begin();
    for (const char* n : names) {
        buffer.variables.push_back(Variable(n, offset, *size));
        offset += (*size + 15) & ~15u;
        ++size;
    }
    buffer.size = offset;
    return buffer;
}

// A row of `words` 32-bit switch words, the listed ones set (words past the row are left out).
inline std::vector<uint8_t> SwitchRow(uint32_t words,
                                      std::initializer_list<std::pair<uint32_t, int32_t>> set) {
    std::vector<uint8_t> bytes(words * 4, 0);
    for (const auto& [index, value] : set)
        if (index < words)
            std::memcpy(bytes.data() + 4 * index, &value, 4);
    return bytes;
}

class ShaderClassTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    template <class T> T* Make(const S_S2G_SPEC& spec) {
        const std::vector<uint8_t> bytes = WriteShaderBinary(spec, E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator, true,
                                                          nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    template <class T> T* MakeCompute(const S_S2G_SPEC& spec) {
        const std::vector<uint8_t> bytes = WriteShaderBinary(spec, E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecoratorWithAsyncCompute<T>::CreateFromStream(
            m_device, &stream, 0, nullptr, &m_allocator, true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    template <class V> static V Value(const CShader* shader, s32 n, u32 i = 0) {
        V v;
        std::memcpy(&v, shader->m_mainParameters->Record(n).value + 4 * i, 4);
        return v;
    }
    static s32 Word(const CShader* shader, u32 i) {
        s32 v;
        std::memcpy(&v, shader->m_requestedVariation + 4 * i, 4);
        return v;
    }
    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

// One recorded command: opcode, token argument and the words after the token.
struct S_RECORDED {
    u32 opcode;
    u32 argument;
    std::vector<u32> words;
};

inline std::vector<S_RECORDED> Commands(const u32* from, const u32* to) {
    std::vector<S_RECORDED> out;
    for (const u32* at = from; at < to;) {
        const u32 size = GetCommandSize(at, to);
        if (size == 0)
            break;
        out.push_back({TokenOpcode(*at), TokenArgument(*at), std::vector<u32>(at + 1, at + size)});
        at += size;
    }
    return out;
}

inline const void* PointerOf(const S_RECORDED& command) {
    uintptr_t p = 0;
    std::memcpy(&p, command.words.data(), sizeof(p));
    return reinterpret_cast<const void*>(p);
}

} // namespace qhgl::test
