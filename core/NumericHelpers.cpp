#include "core/NumericHelpers.h"

#include "core/CHierarchyNode.h"

#include <array>
#include <cfenv>
#include <cstring>

namespace
{

// A square root that the compiler can evaluate, for the seed table below.
constexpr double constantSqrt(double x)
{
    double root = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 64; ++i)
    {
        root = 0.5 * (root + x / root);
    }
    return root;
}

// Entry i holds the top eight fraction bits of 1 / sqrt at the middle of the argument range
// whose lowest exponent bit and top seven fraction bits form i.
constexpr std::array<uint8_t, 256> makeInvSqrtSeeds()
{
    std::array<uint8_t, 256> seeds{};
    for (int i = 0; i < 256; ++i)
    {
        const double mantissa = 1.0 + ((i & 0x7F) + 0.5) / 128.0;
        // An odd biased exponent is an even power of two: the seed mantissa is 2 / sqrt(m);
        // an even one is an odd power, and the seed mantissa is sqrt(2 / m).
        const double seed =
            (i & 0x80) ? 2.0 / constantSqrt(mantissa) : constantSqrt(2.0 / mantissa);
        const int bits = static_cast<int>((seed - 1.0) * 256.0 + 0.5);
        seeds[i] = static_cast<uint8_t>(bits > 255 ? 255 : bits);
    }
    return seeds;
}

constexpr std::array<uint8_t, 256> INV_SQRT_SEEDS = makeInvSqrtSeeds();

} // namespace

double fastInvSqrt(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    const uint32_t high = static_cast<uint32_t>(bits >> 32);
    const uint32_t exponent = (3068u - (high >> 20)) >> 1;
    const uint32_t index = (high >> 13) & 0xFF;
    const uint32_t seedHigh =
        (exponent << 20) | (static_cast<uint32_t>(INV_SQRT_SEEDS[index]) << 12);
    const uint64_t seedBits = static_cast<uint64_t>(seedHigh) << 32;
    double y0 = 0.0;
    std::memcpy(&y0, &seedBits, sizeof(y0));
    return (3.0 - x * y0 * y0) * (0.5 * y0) * 1.00001;
}

double ieeeRemainder(double a, double b) { return std::remainder(a, b); }

int clipRect(IntRect& rect, const IntRect& clip)
{
    const auto outcode = [&clip](int32_t x, int32_t y)
    {
        return (x < clip.left ? 8 : 0) | (x > clip.right ? 4 : 0) | (y < clip.top ? 2 : 0) |
               (y > clip.bottom ? 1 : 0);
    };
    const int first = outcode(rect.left, rect.top);
    const int second = outcode(rect.right, rect.bottom);
    if (first & second)
    {
        return -1;
    }
    if (first == 0 && second == 0)
    {
        return 0;
    }
    if (first & 8)
    {
        rect.left = clip.left;
    }
    if (first & 2)
    {
        rect.top = clip.top;
    }
    if (second & 4)
    {
        rect.right = clip.right;
    }
    if (second & 1)
    {
        rect.bottom = clip.bottom;
    }
    return 1;
}

float signOf(double x) { return x >= 0.0 ? 1.0f : -1.0f; }

uint32_t setFpuRounding(uint32_t mode)
{
    static const struct
    {
        uint32_t word;
        int mode;
    } modes[] = {{FPU_ROUND_NEAREST, FE_TONEAREST},
                 {FPU_ROUND_DOWN, FE_DOWNWARD},
                 {FPU_ROUND_UP, FE_UPWARD},
                 {FPU_ROUND_TOWARD_ZERO, FE_TOWARDZERO}};
    uint32_t previous = FPU_ROUND_NEAREST;
    const int current = std::fegetround();
    for (const auto& m : modes)
    {
        if (m.mode == current)
        {
            previous = m.word;
        }
    }
    for (const auto& m : modes)
    {
        if (m.word == (mode & 0xC00))
        {
            std::fesetround(m.mode);
        }
    }
    return previous;
}

void touchMemory(const uint8_t* p, uint32_t size)
{
    const uint32_t count = size / 32 > 0 ? size / 32 : 1;
    const volatile uint8_t* bytes = p;
    for (uint32_t i = 0; i < count; ++i)
    {
        (void)bytes[i * 32];
    }
}

float angleDelta(float a, float b)
{
    const float d = b - a;
    if (d > PI_F)
    {
        return d - TWO_PI_F;
    }
    if (d < -PI_F)
    {
        return d + TWO_PI_F;
    }
    return d;
}

CVector3& nodeWorldPosition(CVector3& out, const CHierarchyNode& node)
{
    out = node.getWorldTransform(nullptr).row(3);
    return out;
}
