// The reference scene drawn by our rasterizer and by Mesa's llvmpipe in one run: eight
// back-to-front layers of quads over the whole 640 x 480 565 target, one bilinear 256 x 256
// texture modulated by the diffuse colour, z test LESSEQUAL with z write into a 16-bit z-buffer.
// Scene B is its back layer alone: nothing hidden, so the shading itself is measured.
// Prints Mpixel/s of each side and the ratios, then compares the pictures.
#include "platform/raster/CRasterizer.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Reads a processor-time clock; callers subtract two readings. The clock chosen decides whether
// one thread or the whole process is counted.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int TEXTURE_LOG2 = 8;
constexpr int TEXTURE_SIZE = 1 << TEXTURE_LOG2;
// Odd, so that the median is a round that was really measured.
constexpr int ROUNDS = 3;

// A layer is columns x rows quads of two triangles, so 50 x 20 x 8 layers makes 16,000 triangles a
// frame.
struct SceneKind
{
    const char* name;
    int columns;
    int rows;
    int layers;
    // Counts a pixel once per layer, as the back-to-front order makes each layer pass the z test:
    // 8 x 640 x 480 = 2,457,600, whatever the number of triangles.
    double pixels() const { return double(layers) * WIDTH * HEIGHT; }
};
// The reference scene at 16,000 and 128 triangles a frame, scene B at 2,000 and 16.
constexpr SceneKind SCENES[] = {{"16000_triangles", 50, 20, 8},
                                {"128_triangles", 4, 2, 8},
                                {"B_2000_triangles", 50, 20, 1},
                                {"B_16_triangles", 4, 2, 1}};
// Must equal the number of entries in SCENES; it also bounds the draw commands the child process
// accepts.
constexpr int SCENE_COUNT = 4;

// Relies on unsigned arithmetic wrapping at 32 bits. The low 8 bits are dropped because in such a
// generator they repeat after short periods.
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Both ends can occur: a 16-bit draw of 0 gives low and 65,535 gives high.
float uniform(uint32_t& state, float low, float high)
{
    return low + (high - low) * static_cast<float>(nextRandom(state) & 0xFFFF) / 65535.0f;
}

// A smooth, seamless texture: small sampling differences give small colour differences.
std::vector<uint32_t> makeTexture()
{
    std::vector<uint32_t> texels(TEXTURE_SIZE * TEXTURE_SIZE);
    // One full wave over the 256 texels, so the last column and row run on into the first when the
    // texture repeats.
    const double step = 2.0 * 3.14159265358979 / TEXTURE_SIZE;
    for (int y = 0; y < TEXTURE_SIZE; ++y)
    {
        for (int x = 0; x < TEXTURE_SIZE; ++x)
        {
            // Maps -1..1 to 0.5..254.5, cut to 0..254, so a channel never spills into its
            // neighbour's bits.
            const auto channel = [](double v) { return static_cast<uint32_t>(127.5 + 127.0 * v); };
            const uint32_t r = channel(std::sin(step * x));
            const uint32_t g = channel(std::cos(step * y));
            const uint32_t b = channel(std::sin(step * (x + y)));
            texels[y * TEXTURE_SIZE + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return texels;
}

// The layers as a triangle list, the back layer first; every vertex has its own z, rhw and
// colour, the rhw and colours varying little within a layer so that screen-linear (ours) and
// perspective-correct (llvmpipe) colour interpolation agree.
std::vector<TLVertex> makeScene(const SceneKind& grid)
{
    std::vector<TLVertex> triangles;
    // Every scene starts from the same seed and makes its back layer first, so a one-layer scene
    // has exactly the vertices of the back layer in the eight-layer scene with the same columns
    // and rows.
    uint32_t state = 2026;
    for (int layer = 0; layer < grid.layers; ++layer)
    {
        // Depth falls from 0.9 to 0.2 over eight layers. The jitter of 0.02 either way leaves at
        // least 0.06 between neighbours, so layers never cross and none is partly hidden by an
        // earlier one.
        const float z = 0.9f - 0.1f * static_cast<float>(layer);
        const float rhw = 0.5f + 0.2f * static_cast<float>(layer);
        std::vector<TLVertex> corners;
        // Corners are made once, one more than the quads each way, and shared. Quads that meet
        // therefore agree exactly in position, depth and colour along the edge.
        for (int j = 0; j <= grid.rows; ++j)
        {
            for (int i = 0; i <= grid.columns; ++i)
            {
                TLVertex v;
                v.sx = static_cast<float>(WIDTH) * static_cast<float>(i) / grid.columns;
                v.sy = static_cast<float>(HEIGHT) * static_cast<float>(j) / grid.rows;
                v.sz = z + uniform(state, -0.02f, 0.02f);
                v.rhw = rhw * uniform(state, 0.95f, 1.05f);
                v.diffuse = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                {
                    v.diffuse |= static_cast<uint32_t>(uniform(state, 160.0f, 255.0f)) << shift;
                }
                // The texture repeats 1.5 times across and 1.2 times down, which is 384 texels
                // over 640 pixels and about 307 over 480. It is thus always magnified, and level 0
                // is enough. The offset per layer keeps the layers from showing the same texels.
                v.tu0 = 1.5f * v.sx / WIDTH + 0.37f * static_cast<float>(layer);
                v.tv0 = 1.2f * v.sy / HEIGHT + 0.21f * static_cast<float>(layer);
                corners.push_back(v);
            }
        }
        // A row of corners holds columns + 1 entries: with 4 columns, corner(1, 1) is entry 6.
        const auto corner = [&](int i, int j) { return corners[j * (grid.columns + 1) + i]; };
        for (int j = 0; j < grid.rows; ++j)
        {
            for (int i = 0; i < grid.columns; ++i)
            {
                // Both triangles run along the diagonal from (i, j) to (i + 1, j + 1) and wind the
                // same way.
                for (const TLVertex& v : {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                          corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)})
                {
                    triangles.push_back(v);
                }
            }
        }
    }
    return triangles;
}

struct Scenes
{
    std::vector<uint32_t> texels = makeTexture();
    std::vector<TLVertex> scenes[SCENE_COUNT] = {makeScene(SCENES[0]), makeScene(SCENES[1]),
                                                 makeScene(SCENES[2]), makeScene(SCENES[3])};
};

// Built on the first call and constant afterwards. main makes that call before it forks, so the
// child processes inherit the finished data.
const Scenes& scenes()
{
    static const Scenes instance;
    return instance;
}

// Our side: the rasterizer straight into a 565 buffer and a 16-bit z-buffer.
class COurs
{
  public:
    explicit COurs(RasterPath path)
    {
        // The rasterizer is given addresses inside this object's vectors and the shared texels, so
        // neither vector may be resized or replaced later.
        m_rasterizer.setPath(path);
        m_texture.levels[0] = scenes().texels.data();
        m_texture.widthLog2 = TEXTURE_LOG2;
        m_texture.heightLog2 = TEXTURE_LOG2;
        m_texture.levelCount = 1;
        RasterTarget target;
        target.bits = reinterpret_cast<uint8_t*>(m_pixels.data());
        target.pitch = WIDTH * 2;
        target.width = WIDTH;
        target.height = HEIGHT;
        target.layout = layoutOf(formatRgb565());
        m_rasterizer.setTarget(target, {reinterpret_cast<uint8_t*>(m_depth.data()), WIDTH * 2});
        RasterState state;
        // The depth test, filters and modulation must mirror the GL state set in serve(); a change
        // on one side alone makes the pictures differ.
        state.zFunc = D3DCMP_LESSEQUAL;
        state.magFilter = D3DTFG_LINEAR;
        state.minFilter = D3DTFN_LINEAR;
        state.mipFilter = D3DTFP_NONE;
        state.colorOp = D3DTOP_MODULATE;
        state.colorArg1 = D3DTA_TEXTURE;
        state.colorArg2 = D3DTA_DIFFUSE;
        m_rasterizer.setState(state);
        m_rasterizer.setTexture(&m_texture);
    }

    // Cleared as the 3D device clears a frame: through the rasterizer, on the frame's threads.
    void draw(int scene, int threads)
    {
        // The depth must go back to its farthest value before each frame. Otherwise the front
        // layer of the last frame, near 0.2, would reject the layers behind it.
        m_rasterizer.clear({0, 0, WIDTH, HEIGHT}, 0, 0xFFFF, threads);
        const std::vector<TLVertex>& v = scenes().scenes[scene];
        m_rasterizer.drawTriangleList(v.data(), v.size() / 3, threads);
    }

    const std::vector<uint16_t>& pixels() const { return m_pixels; }

  private:
    // Both buffers are declared before m_rasterizer, so they are destroyed after it and outlive
    // the addresses it holds.
    std::vector<uint16_t> m_pixels = std::vector<uint16_t>(WIDTH * HEIGHT);
    std::vector<uint16_t> m_depth = std::vector<uint16_t>(WIDTH * HEIGHT);
    RasterTexture m_texture;
    CRasterizer m_rasterizer;
};

// llvmpipe's side, in a child process: it reads its thread count once per process.
class CLlvmpipe
{
  public:
    // Commands are single bytes. A draw is answered with one double, PICTURE with 614,400 bytes of
    // pixels and QUIT with nothing. The parent has to read each answer in full before it sends the
    // next command, or the two fall out of step.
    enum Command : char
    {
        DRAW = '0', // '0' + n draws SCENES[n]
        PICTURE = 'P',
        QUIT = 'Q',
    };

    // threads: null for llvmpipe's default, else the value of LP_NUM_THREADS.
    explicit CLlvmpipe(const char* threads)
    {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        {
            std::perror("pipe");
            std::exit(1);
        }
        m_pid = fork();
        if (m_pid == 0)
        {
            // If the child kept its copy of the writing end, its own read could never report the
            // end of input once the parent was gone.
            close(toChild[1]);
            close(fromChild[0]);
            // Set in the child alone and before its first OSMesa call, so the parent and the other
            // child keep their own environment.
            if (threads != nullptr)
            {
                setenv("LP_NUM_THREADS", threads, 1);
            }
            else
            {
                unsetenv("LP_NUM_THREADS");
            }
            serve(toChild[0], fromChild[1]);
            // Leaves without running exit handlers or flushing stdio buffers copied from the
            // parent, and keeps the child from going on into the parent's code.
            _exit(0);
        }
        // With the writing end of fromChild closed here, only the child holds it, so receive()
        // sees the end of the stream if the child dies instead of waiting for ever.
        close(toChild[0]);
        close(fromChild[1]);
        m_to = toChild[1];
        m_from = fromChild[0];
    }

    ~CLlvmpipe()
    {
        // QUIT has to go out before the pipe is closed and the child waited for: it ends the loop
        // in serve(), and waitpid then collects the finished process.
        send(QUIT);
        close(m_to);
        close(m_from);
        waitpid(m_pid, nullptr, 0);
    }

    // Returns the processor seconds the child spent on the frame.
    double draw(int scene)
    {
        // Scene 2 goes out as '2'. The call blocks until the frame is finished, but the time
        // returned was taken inside the child and leaves the pipe out.
        send(static_cast<char>(DRAW + scene));
        double seconds = 0.0;
        receive(&seconds, sizeof seconds);
        return seconds;
    }

    // Fetches whatever the child drew last, so a draw() of the wanted scene must come first.
    std::vector<uint16_t> picture()
    {
        send(PICTURE);
        std::vector<uint16_t> pixels(WIDTH * HEIGHT);
        receive(pixels.data(), pixels.size() * sizeof(uint16_t));
        return pixels;
    }

  private:
    void send(char command)
    {
        if (write(m_to, &command, 1) != 1)
        {
            std::perror("write");
            std::exit(1);
        }
    }

    void receive(void* data, size_t size)
    {
        if (!readAll(m_from, data, size))
        {
            std::fprintf(stderr, "the llvmpipe process stopped\n");
            std::exit(1);
        }
    }

    // A pipe may deliver fewer bytes than asked for, and a whole picture usually comes in several
    // pieces, hence the loop. The end of the stream and an error both give false.
    static bool readAll(int fd, void* data, size_t size)
    {
        auto* bytes = static_cast<char*>(data);
        while (size > 0)
        {
            const ssize_t n = read(fd, bytes, size);
            if (n <= 0)
            {
                return false;
            }
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // The counterpart of readAll: goes on after a partial write until all bytes are handed over.
    static bool writeAll(int fd, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0)
        {
            const ssize_t n = write(fd, bytes, size);
            if (n <= 0)
            {
                return false;
            }
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // Clip coordinates (x w, y w, z w, w) through an orthographic projection of the screen, so
    // that after the divide the vertex lands where ours does and llvmpipe interpolates in
    // perspective.
    struct GlScene
    {
        std::vector<float> positions;
        std::vector<uint8_t> colours;
        std::vector<float> coordinates;
        GLsizei count = 0;
    };

    // Multiplies by w so that the divide restores the screen position. For example, rhw 0.5 gives
    // w = 2, sx 320 becomes 640, and the divide brings back 320.
    static GlScene toGl(const std::vector<TLVertex>& vertices)
    {
        GlScene gl;
        for (const TLVertex& v : vertices)
        {
            const float w = 1.0f / v.rhw;
            gl.positions.insert(gl.positions.end(), {v.sx * w, v.sy * w, v.sz * w, w});
            // The diffuse colour is packed as 0xAARRGGBB, while GL reads the four bytes as red,
            // green, blue, alpha.
            gl.colours.insert(gl.colours.end(), {static_cast<uint8_t>(v.diffuse >> 16),
                                                 static_cast<uint8_t>(v.diffuse >> 8),
                                                 static_cast<uint8_t>(v.diffuse),
                                                 static_cast<uint8_t>(v.diffuse >> 24)});
            gl.coordinates.insert(gl.coordinates.end(), {v.tu0, v.tv0, 0.0f, 1.0f});
        }
        gl.count = static_cast<GLsizei>(vertices.size());
        return gl;
    }

    // The child's whole life: it sets up GL once, converts the scenes, then answers commands until
    // QUIT, a closed pipe or an unknown byte. On failure it simply returns; the child then exits,
    // and the parent notices by its pipe.
    static void serve(int in, int out)
    {
        std::vector<uint16_t> pixels(WIDTH * HEIGHT);
        // OSMesa draws straight into pixels, so that vector must keep its size and stay alive as
        // long as the context is current.
        OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (context == nullptr ||
            !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, WIDTH, HEIGHT))
        {
            std::fprintf(stderr, "OSMesa: no RGB565 context\n");
            return;
        }
        OSMesaPixelStore(OSMESA_Y_UP, 0); // row 0 at the top, as ours
        glViewport(0, 0, WIDTH, HEIGHT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom and top are swapped so that y = 0 is the upper edge. Near 0 and far -1 turn z
        // into 2z - 1: 0.9 becomes 0.8, which the default depth range maps back to 0.9.
        glOrtho(0, WIDTH, HEIGHT, 0, 0, -1); // z 0..1 to depth 0..1
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glShadeModel(GL_SMOOTH);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and not applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Coordinates pass 1 in every scene, up to about 4.1 in the eighth layer, so the texture
        // has to repeat.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // A texel 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha, which is the
        // order GL_BGRA names.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TEXTURE_SIZE, TEXTURE_SIZE, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, scenes().texels.data());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Converted before the first command, so the work stays out of the frame times, and kept
        // until the loop ends because GL reads the arrays at each draw.
        GlScene gl[SCENE_COUNT];
        for (int scene = 0; scene < SCENE_COUNT; ++scene)
        {
            gl[scene] = toGl(scenes().scenes[scene]);
        }

        char command = 0;
        while (readAll(in, &command, 1) && command != QUIT)
        {
            if (command == PICTURE)
            {
                if (!writeAll(out, pixels.data(), pixels.size() * sizeof(uint16_t)))
                {
                    break;
                }
                continue;
            }
            if (command < DRAW || command >= DRAW + SCENE_COUNT)
            {
                break;
            }
            const GlScene& scene = gl[command - DRAW];
            // The process clock adds up all threads of the child, so any work llvmpipe hands to
            // worker threads is counted as well.
            const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glVertexPointer(4, GL_FLOAT, 0, scene.positions.data());
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, scene.colours.data());
            glTexCoordPointer(4, GL_FLOAT, 0, scene.coordinates.data());
            glDrawArrays(GL_TRIANGLES, 0, scene.count);
            // GL may put drawing off. Without this the clock could stop before the pixels are
            // done, and a following PICTURE could send an unfinished frame.
            glFinish();
            const double seconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
            if (!writeAll(out, &seconds, sizeof seconds))
            {
                break;
            }
        }
        OSMesaDestroyContext(context);
    }

    pid_t m_pid = 0;
    int m_to = -1;
    int m_from = -1;
};

int allThreads() { return CRasterizer::usableThreads(); }

// The registered benchmarks capture only a scene and a side and reach the renderers through these.
// main owns the objects and sets the pointers before it runs anything.
COurs* g_ours = nullptr;
CLlvmpipe* g_llvmpipeOne = nullptr;
CLlvmpipe* g_llvmpipeAll = nullptr;

// One frame after the warm-up frame per iteration; scene SCENES[scene], side as named. On one
// thread a frame's time is the processor time it took (the machine may be shared), on all threads
// the time on the wall.
void frames(benchmark::State& state, int scene, int side)
{
    // Sides 0 and 2 return processor time directly. Sides 1 and 3 break out of the switch and take
    // the wall time, which for side 3 includes the trip through the pipes.
    const auto frame = [&]
    {
        const auto wall = std::chrono::steady_clock::now();
        switch (side)
        {
        case 0:
        {
            const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            g_ours->draw(scene, 1);
            return cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        }
        case 1:
            g_ours->draw(scene, allThreads());
            break;
        case 2:
            return g_llvmpipeOne->draw(scene);
        default:
            g_llvmpipeAll->draw(scene);
            break;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    };
    frame();
    for (auto _ : state)
    {
        // Counts only because main registers the benchmarks with UseManualTime; the library's own
        // clock would miss the work done in the child.
        state.SetIterationTime(frame());
    }
    // Millions of pixels over the manual time: 100 frames of 2.4576 Mpixel in 0.5 s give about
    // 491.5.
    state.counters["Mpixel/s"] =
        benchmark::Counter(SCENES[scene].pixels() * 1e-6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The index is the side number that frames() switches on, and the text starts the benchmark's
// name, so the order must match the switch.
const char* const SIDES[] = {"ours_1_thread", "ours_all_threads", "llvmpipe_1_thread",
                             "llvmpipe_default_threads"};

// Keeps every round's seconds per frame for the closing medians.
class CRatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Aggregates such as means are left out, as they would enter the median beside the
            // rounds they are made from.
            if (run.run_type == Run::RT_Iteration)
            {
                std::string name = run.benchmark_name();
                // Cuts the round and the suffixes the library appends, so all rounds share a key:
                // "ours_1_thread/128_triangles/round1/..." becomes "ours_1_thread/128_triangles".
                name = name.substr(0, name.rfind("/round"));
                // The time is per iteration in the run's own unit; 2.5 ms divided by 1,000 is
                // stored as 0.0025 s.
                seconds[name].push_back(run.GetAdjustedRealTime() /
                                        benchmark::GetTimeUnitMultiplier(run.time_unit));
            }
        }
    }

    // Sorts the stored times in place and takes the middle one, index 1 of three; an even count
    // gives the upper of the two middle ones. A name that never ran gives 0, which main takes as
    // not measured.
    double median(const std::string& name)
    {
        std::vector<double>& v = seconds[name];
        if (v.empty())
        {
            return 0.0;
        }
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::map<std::string, std::vector<double>> seconds;
};

// The largest difference of one 565 channel between the two pictures, in 565 steps.
int largestStep(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int& differing)
{
    // Both pictures must have the same size, as only the first one's is checked. For example,
    // 0xFFFF against 0xFFDE differs by one step in green and one in blue: the largest step is 1,
    // and the pixel counts once in differing.
    int largest = 0;
    differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const int steps = std::max({std::abs((a[i] >> 11) - (b[i] >> 11)),
                                    std::abs(((a[i] >> 5) & 63) - ((b[i] >> 5) & 63)),
                                    std::abs((a[i] & 31) - (b[i] & 31))});
        largest = std::max(largest, steps);
        differing += steps > 0 ? 1 : 0;
    }
    return largest;
}

} // namespace

// The path our side takes: the best the processor offers, or the one named by
// --raster_path=plain|sse2|avx2|avx512 (to measure a narrower path on a wider processor).
RasterPath pathFromArguments(int& argc, char** argv)
{
    const std::string flag = "--raster_path=";
    RasterPath path = CRasterizer::bestPath();
    // Arguments that are not ours are moved down over the ones taken out, so the benchmark library
    // never sees this flag. Slot 0, the program name, stays.
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.rfind(flag, 0) != 0)
        {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string name = argument.substr(flag.size());
        const std::map<std::string, RasterPath> names = {{"plain", RasterPath::PLAIN},
                                                         {"sse2", RasterPath::SSE2},
                                                         {"avx2", RasterPath::AVX2},
                                                         {"avx512", RasterPath::AVX512}};
        const auto found = names.find(name);
        // The comparison needs the enumerators to rise from the narrowest path to the widest; a
        // path above the best one is refused here, before any drawing.
        if (found == names.end() || found->second > CRasterizer::bestPath())
        {
            std::fprintf(stderr, "unknown or unsupported raster path: %s\n", name.c_str());
            std::exit(2);
        }
        // If the flag is given more than once, the last one wins.
        path = found->second;
    }
    argc = kept;
    return path;
}

int main(int argc, char** argv)
{
    const RasterPath path = pathFromArguments(argc, argv);
    // Builds the textures and triangles now, so that both children inherit them instead of each
    // making its own.
    scenes();
    // The children are forked before any thread starts.
    CLlvmpipe llvmpipeOne("0");
    CLlvmpipe llvmpipeAll(nullptr);
    // Comes after both forks, because a forked child keeps only the thread that called fork.
    COurs ours(path);
    g_ours = &ours;
    g_llvmpipeOne = &llvmpipeOne;
    g_llvmpipeAll = &llvmpipeAll;

    // Rounds are the outer loop so that the sides take turns; a slow spell of the machine then
    // falls on all of them rather than on the repeats of one.
    for (int round = 0; round < ROUNDS; ++round)
    {
        for (int scene = 0; scene < SCENE_COUNT; ++scene)
        {
            for (int side = 0; side < 4; ++side)
            {
                const std::string name = std::string(SIDES[side]) + "/" + SCENES[scene].name +
                                         "/round" + std::to_string(round);
                // Scene and side are captured by value, since the loops are over by the time the
                // benchmark runs.
                benchmark::RegisterBenchmark(name.c_str(), [scene, side](benchmark::State& s)
                                             { frames(s, scene, side); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3)
                    ->UseManualTime();
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nmedians of %d alternating rounds (one thread: processor time; all threads: "
                "wall time), %d threads for ours on all cores:\n",
                ROUNDS, allThreads());
    for (int scene = 0; scene < SCENE_COUNT; ++scene)
    {
        double mpixels[4] = {};
        for (int side = 0; side < 4; ++side)
        {
            // Has to build the same key that ReportRuns leaves after cutting the round off.
            const double s = reporter.median(std::string(SIDES[side]) + "/" + SCENES[scene].name);
            mpixels[side] = s > 0.0 ? SCENES[scene].pixels() / s * 1e-6 : 0.0;
        }
        // Only the divisors are tested: a scene llvmpipe did not run, perhaps through a filter, is
        // skipped, while an unmeasured side of ours prints as 0.
        if (mpixels[2] > 0.0 && mpixels[3] > 0.0)
        {
            std::printf("%s: ours %.0f Mpixel/s on 1 thread, %.0f on all; llvmpipe %.0f on 1 "
                        "thread, %.0f on its default threads; 1 thread ours/llvmpipe %.2fx, all "
                        "threads ours/llvmpipe %.2fx\n",
                        SCENES[scene].name, mpixels[0], mpixels[1], mpixels[2], mpixels[3],
                        mpixels[0] / mpixels[2], mpixels[1] / mpixels[3]);
        }
    }

    int failures = 0;
    for (int scene = 0; scene < SCENE_COUNT; ++scene)
    {
        ours.draw(scene, 1);
        // A copy, because pixels() refers to the live buffer that the next draw overwrites.
        const std::vector<uint16_t> one = ours.pixels();
        ours.draw(scene, allThreads());
        const bool identical = one == ours.pixels();
        // The time is ignored here; the call makes this scene the one picture() fetches.
        llvmpipeOne.draw(scene);
        int differing = 0;
        const int steps = largestStep(one, llvmpipeOne.picture(), differing);
        std::printf("%s: all-threads picture %s the one-thread picture; llvmpipe's differs on %d "
                    "pixels, by at most %d 565 step%s\n",
                    SCENES[scene].name, identical ? "identical to" : "DIFFERS FROM", differing,
                    steps, steps == 1 ? "" : "s");
        // A scene can add two failures: one if the thread count changes our picture, one if a
        // channel is more than one 565 step from llvmpipe's. Either makes the program exit with 1.
        failures += (identical ? 0 : 1) + (steps <= 1 ? 0 : 1);
    }
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
