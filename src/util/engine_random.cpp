/*
 * Forwards scripts' random calls to the engine; the signed seed is converted to unsigned, so -1
 * becomes 4294967295.
 */
#include "util/engine_random.h"

#include "platform/engine/random.h"

void EngineRandom::SetSeed(int32_t seed) { keelson::engine::Random::InitState(static_cast<uint32_t>(seed)); }

float EngineRandom::RangeFloat(float a, float b) { return keelson::engine::Random::Range(a, b); }

int32_t EngineRandom::RangeInt(int32_t a, int32_t b) { return keelson::engine::Random::Range(a, b); }
