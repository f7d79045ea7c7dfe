/*
 * Defines the libFuzzer entry point, which runs DecodeBmp on each input through FuzzDecoder.
 */
#include "decoder_fuzz.h"

GF_DECODER_FUZZER(DecodeBmp)
