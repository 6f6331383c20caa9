// The loops that shade a span one pixel at a time: the general one, which handles every state,
// and those of the common states, free of the tests they do not need.
#include "platform/raster/RasterCommon.h"

using namespace raster;

// Shades the pixels of row y from x0 up to but not including x1. Each pixel is interpolated,
// tested against the stored depth, textured, combined with the diffuse colour and written, with
// its depth stored last. TEXTURED, ZTEST and FOG remove whole steps at compile time, while GENERAL
// brings back the run-time checks of setup and m_state. spanLoopOf maps the state to one of these
// instances. A rejected pixel leaves the loop body early, so neither its colour nor its depth
// changes.
template <bool TEXTURED, bool ZTEST, bool FOG, bool GENERAL>
void CRasterizer::spanLoop(const Setup& setup, int y, int x0, int x1)
{
    const RasterState& s = m_state;
    // Attributes are sampled at pixel centres, so x0 = 3 is evaluated at 3.5.
    const float px = static_cast<float>(x0) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;

    // Z, 1/w, u/w and v/w are worked out at each pixel from the span's start (not
    // stepped), so that four pixels at once give the very same values.
    const float z0 = setup.at(ATTR_Z, px, py);
    const float q0 = setup.at(ATTR_Q, px, py);
    const float sq0 = setup.at(ATTR_S, px, py);
    const float tq0 = setup.at(ATTR_T, px, py);
    const float dz = setup.ddx[ATTR_Z];
    const float dq = setup.ddx[ATTR_Q];
    const float ds = setup.ddx[ATTR_S];
    const float dt = setup.ddx[ATTR_T];

    // Colours and fog step in 16.16 fixed point.
    const auto fixed = colourFixed;
    int r = fixed(setup.at(ATTR_R, px, py));
    int g = fixed(setup.at(ATTR_G, px, py));
    int b = fixed(setup.at(ATTR_B, px, py));
    int a = fixed(setup.at(ATTR_A, px, py));
    int f = fixed(setup.at(ATTR_FOG, px, py));
    int sr = fixed(setup.at(ATTR_SR, px, py));
    int sg = fixed(setup.at(ATTR_SG, px, py));
    int sb = fixed(setup.at(ATTR_SB, px, py));
    const int dr = fixed(setup.ddx[ATTR_R]);
    const int dg = fixed(setup.ddx[ATTR_G]);
    const int db = fixed(setup.ddx[ATTR_B]);
    const int da = fixed(setup.ddx[ATTR_A]);
    const int df = fixed(setup.ddx[ATTR_FOG]);
    const int dsr = fixed(setup.ddx[ATTR_SR]);
    const int dsg = fixed(setup.ddx[ATTR_SG]);
    const int dsb = fixed(setup.ddx[ATTR_SB]);

    uint16_t* pixels =
        reinterpret_cast<uint16_t*>(m_target.bits + static_cast<size_t>(y) * m_target.pitch);
    // The general instance has ZTEST set, so it forms this pointer even when setup.zTest is off;
    // the loop then neither reads nor writes through it.
    uint16_t* depths =
        ZTEST ? reinterpret_cast<uint16_t*>(m_depth.bits + static_cast<size_t>(y) * m_depth.pitch)
              : nullptr;
    const bool zWrite = setup.zWrite;
    const uint32_t zFunc = s.zFunc;

    const Sampler sampler{m_texture, s.addressU, s.addressV};
    const bool mipped = setup.mipped;
    const bool needLod = setup.needLod;
    const bool magLinear = s.magFilter == D3DTFG_LINEAR;
    const bool minLinear = s.minFilter == D3DTFN_LINEAR;
    const bool mipPoint = s.mipFilter == D3DTFP_POINT;
    // The texture is only dereferenced when setup says the span is textured.
    const int topLevel = setup.textured ? m_texture->levelCount - 1 : 0;
    const float texWidth = setup.texWidth;
    const float texHeight = setup.texHeight;

    // When no level of detail is needed both stay 0, which sends each pixel down the magnification
    // branch: level 0 with the magnification filter.
    float lod0 = 0.0f;
    float lodStep = 0.0f;
    if (setup.textured && needLod)
    {
        setup.lodRamp(py, x0, x1, lod0, lodStep);
    }

    const StageKind colourStage = setup.colourStage;
    const StageKind alphaStage = setup.alphaStage;
    const Rgba factor = unpack(s.textureFactor);
    const Rgba fogColour = unpack(s.fogColor);
#if defined(__SSE2__)
    // The fog colour is widened to 16 bits a channel in the order blue, green, red, alpha,
    // matching the texel and diffuse vectors it is blended with.
    const __m128i fogColour4 =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s.fogColor)), _mm_setzero_si128());
#endif
    const PixelLayout& out = m_target.layout;

    // The colour and fog steps sit in the loop header so that they also happen after a continue;
    // in the body, a rejected pixel would shift the colours of those after it.
    for (int x = x0; x < x1;
         ++x, r += dr, g += dg, b += db, a += da, f += df, sr += dsr, sg += dsg, sb += dsb)
    {
        const float k = static_cast<float>(x - x0);
        const float z = z0 + k * dz;
        const float q = q0 + k * dq;
        const float sq = sq0 + k * ds;
        const float tq = tq0 + k * dt;
        const float lod = lod0 + k * lodStep;
        uint32_t depth = 0;
        // Depth is tested before texturing so that hidden pixels skip the division and the texel
        // reads.
        if (ZTEST && (!GENERAL || setup.zTest))
        {
            depth = depthOf(z);
            // LESSEQUAL is compared directly, other functions go through compare. With 500 stored,
            // a depth of 500 passes and 501 is rejected.
            if (zFunc == D3DCMP_LESSEQUAL ? depth > depths[x] : !compare(zFunc, depth, depths[x]))
            {
                continue;
            }
        }
        uint32_t argb = 0xFFFFFFFF; // a missing texture samples as opaque white
        if (TEXTURED && (!GENERAL || setup.textured))
        {
            // The cap keeps the later conversions to int in range when the level of detail is
            // huge.
            const float detail = std::min(lod, static_cast<float>(MAX_RASTER_LEVELS));
            // s/w, t/w and 1/w are linear across the screen but s and t are not, so each pixel
            // divides to recover its true coordinates.
            const float w = 1.0f / q;
            const int u = toTexelFixed(sq * w * texWidth);
            const int v = toTexelFixed(tq * w * texHeight);
            // Written as a negation so that a NaN level of detail also lands here, on level 0, and
            // never reaches the conversions to int.
            if (!(detail > 0.0f))
            {
                argb = sampler.level(0, u, v, magLinear);
            }
            else if (!mipped)
            {
                argb = sampler.level(0, u, v, minLinear);
            }
            else if (mipPoint)
            {
                // Rounds to the nearest level: 1.4 gives level 1 and 1.6 gives level 2, held to
                // the last level the texture has.
                argb = sampler.level(std::min(static_cast<int>(detail + 0.5f), topLevel), u, v,
                                     minLinear);
            }
            else
            {
                const int level = std::min(static_cast<int>(detail), topLevel);
                // The last level has no smaller one to blend with, so it is sampled alone; reading
                // level + 1 here would run past the levels.
                if (level == topLevel)
                {
                    argb = sampler.level(level, u, v, minLinear);
                }
                else
                {
                    // The fraction between the two levels in 1/256 steps: a detail of 2.25 takes
                    // level 2 and a weight of 64 towards level 3.
                    const uint32_t weight = std::min(
                        static_cast<uint32_t>((detail - static_cast<float>(level)) * 256.0f), 256u);
                    argb = minLinear ? trilinear(sampler.quad(level, u, v),
                                                 sampler.quad(level + 1, u, v), weight)
                                     : lerpArgb(sampler.point(level, u, v),
                                                sampler.point(level + 1, u, v), weight);
                }
            }
        }
#if defined(__SSE2__)
        // This path has no alpha test, specular, blending or general combining, and it writes 565
        // pixels whatever the target's layout. States that need any of those must go to the
        // general instance.
        if constexpr (!GENERAL)
        {
            const __m128i zero = _mm_setzero_si128();
            // Blue comes first to match the byte order of an ARGB value in memory. The integer
            // parts are narrowed with saturation, then clamped, so 300 becomes 255 and -5 becomes
            // 0.
            const __m128i diffuse32 = _mm_srai_epi32(_mm_setr_epi32(b, g, r, a), 16);
            const __m128i diffuse = _mm_min_epi16(
                _mm_max_epi16(_mm_packs_epi32(diffuse32, diffuse32), zero), _mm_set1_epi16(255));
            const __m128i texel =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(argb)), zero);
            // Any stage other than the two selections is treated as texture times diffuse.
            __m128i colour = colourStage == StageKind::SELECT_DIFFUSE   ? diffuse
                             : colourStage == StageKind::SELECT_TEXTURE ? texel
                                                                        : mul255x4(texel, diffuse);
            if constexpr (FOG)
            {
                // The weights add up to 255: a fog value of 100 weighs the pixel by 100 and the
                // fog colour by 155. A higher value therefore means less fog.
                const int fog = clamp255(f >> 16);
                colour = _mm_add_epi16(
                    mul255x4(colour, _mm_set1_epi16(static_cast<short>(fog))),
                    mul255x4(fogColour4, _mm_set1_epi16(static_cast<short>(255 - fog))));
            }
            const uint32_t c =
                static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(colour, colour)));
            // Keeps the top 5, 6 and 5 bits of red, green and blue. For c = 0xFF8040C0 the parts
            // are 0x8000, 0x0200 and 0x0018, giving 0x8218.
            pixels[x] = static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) |
                                              ((c >> 3) & 0x001F));
        }
        else
#endif
        {
            // Only the copies are clamped. The running values keep any overshoot, so the following
            // steps stay exact.
            const Rgba diffuse{clamp255(r >> 16), clamp255(g >> 16), clamp255(b >> 16),
                               clamp255(a >> 16)};
            const Rgba texel = unpack(argb);

            Rgba result;
            switch (colourStage)
            {
            case StageKind::MODULATE_TEXTURE_DIFFUSE:
                result.r = mul255(texel.r, diffuse.r);
                result.g = mul255(texel.g, diffuse.g);
                result.b = mul255(texel.b, diffuse.b);
                break;
            case StageKind::SELECT_TEXTURE:
                result.r = texel.r;
                result.g = texel.g;
                result.b = texel.b;
                break;
            case StageKind::SELECT_DIFFUSE:
                result.r = diffuse.r;
                result.g = diffuse.g;
                result.b = diffuse.b;
                break;
            // Other operations are evaluated a channel at a time, with c = 0, 1, 2 for red, green
            // and blue. The diffuse colour also stands as the current value, and specular has an
            // alpha of 255.
            default:
            {
                const Rgba specular{clamp255(sr >> 16), clamp255(sg >> 16), clamp255(sb >> 16),
                                    255};
                int* channels[3] = {&result.r, &result.g, &result.b};
                const int current[3] = {diffuse.r, diffuse.g, diffuse.b};
                for (int c = 0; c < 3; ++c)
                {
                    *channels[c] =
                        combine(s.colorOp,
                                combineArgument(s.colorArg1, diffuse, texel, specular, factor, c),
                                combineArgument(s.colorArg2, diffuse, texel, specular, factor, c),
                                diffuse.a, texel.a, current[c]);
                }
                break;
            }
            }

            {
                // Alpha has its own stage, independent of the colour's, and is settled here
                // because the alpha test and the blend both use it.
                switch (alphaStage)
                {
                case StageKind::MODULATE_TEXTURE_DIFFUSE:
                    result.a = mul255(texel.a, diffuse.a);
                    break;
                case StageKind::SELECT_TEXTURE:
                    result.a = texel.a;
                    break;
                case StageKind::SELECT_DIFFUSE:
                    result.a = diffuse.a;
                    break;
                default:
                {
                    const Rgba specular{clamp255(sr >> 16), clamp255(sg >> 16), clamp255(sb >> 16),
                                        255};
                    // Channel 3 selects the alpha of each argument.
                    result.a =
                        combine(s.alphaOp,
                                combineArgument(s.alphaArg1, diffuse, texel, specular, factor, 3),
                                combineArgument(s.alphaArg2, diffuse, texel, specular, factor, 3),
                                diffuse.a, texel.a, diffuse.a);
                    break;
                }
                }
                // A pixel failing here has passed the depth test, yet must leave the stored depth
                // alone; that is why the depth write waits until the end of the loop.
                if (s.alphaTest &&
                    !compare(s.alphaFunc, static_cast<uint32_t>(result.a), s.alphaRef))
                {
                    continue;
                }
                if (s.specular)
                {
                    // Specular is added after the texture stage, so the texture does not darken
                    // it, and the sum is clamped: 200 + 100 gives 255.
                    result.r = clamp255(result.r + (sr >> 16));
                    result.g = clamp255(result.g + (sg >> 16));
                    result.b = clamp255(result.b + (sb >> 16));
                }
            }
            // Fog follows specular, so highlights fade too. Alpha is left as it was for the blend.
            if (s.fog)
            {
                const int fog = clamp255(f >> 16);
                result.r = mul255(result.r, fog) + mul255(fogColour.r, 255 - fog);
                result.g = mul255(result.g, fog) + mul255(fogColour.g, 255 - fog);
                result.b = mul255(result.b, fog) + mul255(fogColour.b, 255 - fog);
            }
            {
                if (s.blend)
                {
                    const uint32_t destArgb = decodeArgb(out, pixels[x]);
                    // A target without alpha bits counts as opaque, so blend factors based on
                    // destination alpha see 255.
                    const Rgba d = unpack(out.alpha.bits != 0 ? destArgb : (destArgb | 0xFF000000));
                    const int srcR = result.r, srcG = result.g, srcB = result.b, srcA = result.a;
                    // Weighs source and destination by their own factors and caps the sum, so
                    // products of 200 and 100 give 255. The last argument tells blendFactor
                    // whether the alpha channel is being mixed.
                    auto mix = [&](int src, int dst, bool alpha)
                    {
                        const int fs = blendFactor(s.srcBlend, src, srcA, dst, d.a, alpha);
                        const int fd = blendFactor(s.destBlend, src, srcA, dst, d.a, alpha);
                        return std::min(255, mul255(src, fs) + mul255(dst, fd));
                    };
                    result.r = mix(srcR, d.r, false);
                    result.g = mix(srcG, d.g, false);
                    result.b = mix(srcB, d.b, false);
                    result.a = mix(srcA, d.a, true);
                }
                pixels[x] = static_cast<uint16_t>(
                    encodeArgb(out, (static_cast<uint32_t>(result.a) << 24) |
                                        (static_cast<uint32_t>(result.r) << 16) |
                                        (static_cast<uint32_t>(result.g) << 8) |
                                        static_cast<uint32_t>(result.b)));
            }
        }
        // The pixel has been written by now, so its depth may be stored, provided depth writes are
        // on.
        if (ZTEST && (!GENERAL || setup.zTest))
        {
            if (zWrite)
            {
                depths[x] = static_cast<uint16_t>(depth);
            }
        }
    }
}

// Picks the instance for a state. With general set the other three arguments are ignored, since
// that instance checks the state itself at run time.
CRasterizer::SpanFunction CRasterizer::spanLoopOf(bool textured, bool zTest, bool fog, bool general)
{
    // The order must match the index built below: textured is bit 0, zTest bit 1 and fog bit 2.
    static constexpr SpanFunction SPANS[] = {&CRasterizer::spanLoop<false, false, false, false>,
                                             &CRasterizer::spanLoop<true, false, false, false>,
                                             &CRasterizer::spanLoop<false, true, false, false>,
                                             &CRasterizer::spanLoop<true, true, false, false>,
                                             &CRasterizer::spanLoop<false, false, true, false>,
                                             &CRasterizer::spanLoop<true, false, true, false>,
                                             &CRasterizer::spanLoop<false, true, true, false>,
                                             &CRasterizer::spanLoop<true, true, true, false>};
    if (general)
    {
        return &CRasterizer::spanLoop<true, true, true, true>;
    }
    // Textured with fog but no depth test gives 1 + 4 = 5, the entry spanLoop<true, false, true,
    // false>.
    return SPANS[(textured ? 1 : 0) | (zTest ? 2 : 0) | (fog ? 4 : 0)];
}
