// Neutral answers of the neighbouring services that are not part of the program yet.
#include "app/platform/neighbour_services.h"

bool LoadSystemText() {
    return false;
}
void UnloadSystemText() {}
std::string GetSystemText(int32_t) {
    return {};
}
bool IsSaveDataJobBusy() {
    return false;
}
