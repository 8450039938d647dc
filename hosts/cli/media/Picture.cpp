/*
 * Gives the depth for a sample type: 8 or 16 for those unsigned integers, 32 for anything else.
 */
#include "cli/media/Picture.h"

namespace zm::cli {

int NaturalDepth(SampleType sample) {
    if (sample == SampleType::UInt8) return 8;
    if (sample == SampleType::UInt16) return 16;
    return 32;
}

}  // namespace zm::cli
