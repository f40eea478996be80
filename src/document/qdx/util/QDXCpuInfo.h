#pragma once
// Which instruction-set extensions the processor has, for the canvas's choice of pixel arithmetic.
#include <cstdint>

constexpr uint32_t kQDXCpuMmx = 1;
constexpr uint32_t kQDXCpuSse = 2;
constexpr uint32_t kQDXCpuSse2 = 4;
constexpr uint32_t kQDXCpu3DNow = 8;
constexpr uint32_t kQDXCpuAllChecked = 15;

struct QDXCpuDescription
{
    char vendor[13];
    char modelName[30];
    int32_t family;
    int32_t model;
    int32_t stepping;
    uint32_t features; // reported by the processor
    uint32_t osSupport; // of those, the ones whose instructions run
    uint32_t checks;
};
static_assert(sizeof(QDXCpuDescription) == 68, "the processor description is 68 bytes");

int QDXHasCpuid();
// The feature word; the description (when given) is zeroed and filled. 0 without the identification instruction,
// the description then untouched.
uint32_t QDXDetectCpuFeatures(QDXCpuDescription* aDescription);
// The name of a vendor, family and model; "Unknown" for any case the table does not hold.
const char* QDXCpuModelName(const char* aVendor, int aFamily, int aModel);
