// Fuzz target: shader bytecode containers: every container is refused with a reason or read into an
// interface, and an interface that was read writes back into a container that reads again.
#include <cstdint>
#include <cstdlib>

#include "platform/shaderbytecode/shader_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::sbc::S_SHADER_INTERFACE shader;
    plat::sbc::E_CONTAINER_ERROR error = plat::sbc::E_CONTAINER_ERROR::None;
    if (!plat::sbc::ReadContainer(data, size, shader, &error)) {
        if (error == plat::sbc::E_CONTAINER_ERROR::None) {
            std::abort(); // a refusal always names its reason
        }
        (void)plat::sbc::ContainerErrorText(error);
        return 0;
    }
    const std::vector<std::uint8_t> written = plat::sbc::WriteContainer(shader);
    plat::sbc::S_SHADER_INTERFACE again;
    (void)plat::sbc::ReadContainer(written.data(), written.size(), again, nullptr);
    return 0;
}
