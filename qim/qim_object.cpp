/*
 * Releases what a read left in the object and measures how far a box reaches from the origin.
 */
#include "qim/qim_object.h"

#include <cmath>
#include <cstdlib>

QimObject::~QimObject()
{
    qimText.Close(0);
    FreeSideRecords();
}

void QimObject::FreeSideRecords()
{
    std::free(patchRecords);
    // Nulled along with its count, so the destructor can run this again after ReadQim without
    // freeing twice.
    patchRecords = nullptr;
    patchCount = 0;
    std::free(dynamicRecords);
    dynamicRecords = nullptr;
    dynamicRecordCount = 0;
}

float QimObject::BoxRadius(const float max[3], const float min[3])
{
    float best = 0.0f;
    for (int corner = 0; corner < 8; corner++) {
        float x = corner & 4 ? max[0] : min[0];
        float y = corner & 2 ? max[1] : min[1];
        float z = corner & 1 ? max[2] : min[2];
        float distance = std::sqrt(x * x + y * y + z * z);
        if (corner == 0 || distance > best)
            best = distance;
    }
    return best;
}
