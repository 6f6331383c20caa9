#pragma once

// The plug-in's own 3-vector and plane. Normalised vectors are scaled to 0.9999999, just below
// unit length, as the mesh readers expect.

constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float MIN_PLANE_LENGTH = 0.00001f;

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void set(float ax, float ay, float az);
    float length() const;
    void normalise();
    void scale(float s);
};

inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b);
Vec3 subtract(const Vec3& a, const Vec3& b);

// A point p lies at signed distance n . p + d.
struct Plane
{
    Vec3 n;
    float d = 0.0f;

    static Plane fromPoints(const Vec3& a, const Vec3& b, const Vec3& c);
    static Plane fromVector(const Vec3& v);
    // Callers test that the normal is longer than MIN_PLANE_LENGTH first.
    void normalise();
    float distance(const Vec3& p) const { return dot(n, p) + d; }
};
