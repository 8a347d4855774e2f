// Neutral answers of the neighbouring services that are not part of the program yet.
#include "app/platform/neighbour_services.h"

bool IsSaveDataJobBusy() {
    return false;
}
