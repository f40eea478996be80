#pragma once
// G.711 A-law and µ-law by table: one output per input, no arithmetic per sample.
#include <cstdint>

void G711_EncodeALaw(uint8_t* aOut, const int16_t* aIn, int aCount);
void G711_EncodeULaw(uint8_t* aOut, const int16_t* aIn, int aCount);
void G711_DecodeALaw(int16_t* aOut, const uint8_t* aIn, int aCount);
void G711_DecodeULaw(int16_t* aOut, const uint8_t* aIn, int aCount);
