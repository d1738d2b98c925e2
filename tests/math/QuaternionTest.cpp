/*
 * Checks the conversions between Euler angles in radians, quaternions and matrices, along with the
 * quaternion product and invertRotation. Inputs mostly come from euler, and products are compared
 * with hamilton, which does not use the tested code. The matrix layout ties the tests together:
 * fromQuaternion writes the transpose of what fromMatrix reads, so a round trip needs
 * invertRotation in between, and without it the inverse rotation comes out.
 */
#include "math/Quaternion.h"
#include "math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr float PI = 3.1415927f;

Quaternion euler(float ax, float ay, float az) {
    Quaternion q;
    q.fromEuler(ax, ay, az);
    return q;
}

// The Hamilton product a ⊗ b written out independently of preMultiply.
Quaternion hamilton(const Quaternion& a, const Quaternion& b) {
    // The terms are in the order x, y, z, w. As a check, (1, 0, 0, 0) ⊗ (0, 1, 0, 0) gives (0, 0,
    // 1, 0), and the reversed order gives (0, 0, -1, 0).
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

void expectQuaternion(const Quaternion& q, const Quaternion& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

// q and −q are the same rotation.
void expectSameRotation(const Quaternion& q, const Quaternion& expected) {
    // A negative dot product means q lies nearer to −expected, so it is flipped before the
    // components are compared.
    const float sign =
        (q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w) < 0.0f ? -1.0f
                                                                                           : 1.0f;
    expectQuaternion({q.x * sign, q.y * sign, q.z * sign, q.w * sign}, expected, 2e-6f);
}

TEST(Quaternion, ZeroAnglesGiveIdentity) {
    expectQuaternion(euler(0, 0, 0), Quaternion());
    Matrix m;
    m.fromQuaternion(Quaternion());
    // The identity involves only zeros and ones, so nothing is rounded and exact equality can be
    // asked for.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], Matrix().m[i]) << i;
    }
}

TEST(Quaternion, SingleAxisEuler) {
    const float theta = 0.7f;
    // A quaternion holds half the angle: 0.7 gives a sine of about 0.343 and a cosine of about
    // 0.939.
    expectQuaternion(euler(0, theta, 0), {0, std::sin(theta / 2), 0, std::cos(theta / 2)});
    expectQuaternion(euler(theta, 0, 0), {std::sin(theta / 2), 0, 0, std::cos(theta / 2)});
    expectQuaternion(euler(0, 0, theta), {0, 0, std::sin(theta / 2), std::cos(theta / 2)});
}

TEST(Quaternion, EulerIsZThenYThenXProduct) {
    const Quaternion expected =
        hamilton(hamilton(euler(0, 0, 0.3f), euler(0, -0.5f, 0)), euler(1.1f, 0, 0));
    expectQuaternion(euler(1.1f, -0.5f, 0.3f), expected);
}

TEST(Quaternion, PreMultiplyPutsArgumentOnTheLeft) {
    const Quaternion q = euler(0, 0.4f, 0);
    Quaternion p = euler(0.3f, 0, 0);
    const Quaternion original = p;
    p.preMultiply(q);
    expectQuaternion(p, hamilton(q, original));
    // The other order differs, so the test tells them apart.
    const Quaternion wrong = hamilton(original, q);
    // For turns about x and y the two orders differ only in the sign of z, here about -0.030
    // against 0.030, so z is the component to look at.
    EXPECT_GT(std::fabs(p.z - wrong.z), 1e-3f);

    Quaternion unchanged = euler(0.2f, 0.1f, -0.6f);
    const Quaternion before = unchanged;
    unchanged.preMultiply(Quaternion());
    expectQuaternion(unchanged, before);
}

TEST(Matrix, FromQuaternionRowTwoGivesObjectAxes) {
    struct Case {
        float ax, ay;
        float row2[3];
    };
    const Case cases[] = {{0, -HALF_PI, {1, 0, 0}}, {HALF_PI, 0, {0, 1, 0}}, {0, 0, {0, 0, 1}}};
    for (const Case& c : cases) {
        Matrix m;
        m.fromQuaternion(euler(c.ax, c.ay, 0));
        for (int i = 0; i < 3; ++i) {
            // Elements 8 to 10 are the object's z axis, which stays (0, 0, 1) without a turn. The
            // sine and cosine of a rounded HALF_PI are not exact, hence the tolerance.
            EXPECT_NEAR(m.m[8 + i], c.row2[i], 1e-6f) << "ax " << c.ax << " ay " << c.ay;
        }
        EXPECT_EQ(m.m[15], 1.0f);
    }
}

TEST(Matrix, InvertRotationTwiceRestores) {
    Matrix m;
    m.fromQuaternion(euler(0.3f, -1.2f, 2.0f));
    // The translation is only negated, not turned: 4 becomes -4 although the matrix also rotates.
    // Transposing and negating round nothing, so two calls restore every element exactly.
    m.m[12] = 4;
    m.m[13] = -5;
    m.m[14] = 6;
    Matrix inverted = m;
    inverted.invertRotation();
    EXPECT_EQ(inverted.m[1], m.m[4]);
    EXPECT_EQ(inverted.m[8], m.m[2]);
    EXPECT_EQ(inverted.m[12], -4.0f);
    inverted.invertRotation();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(inverted.m[i], m.m[i]) << i;
    }
}

TEST(Quaternion, FromMatrixOfIdentity) {
    // Starting from values other than the identity shows that fromMatrix overwrites all four
    // components.
    Quaternion q(0.1f, 0.2f, 0.3f, 0.4f);
    q.fromMatrix(Matrix());
    expectQuaternion(q, Quaternion());
}

// fromMatrix reads OpenGL's layout: fromQuaternion followed by invertRotation gives it back.
TEST(Quaternion, FromMatrixRoundTripsThroughOpenGlLayout) {
    struct Case {
        const char* name;
        float ax, ay, az;
    };
    // T is the trace, 1 + 2 cos(angle) for a turn about one axis: 1 at 90°, 0 at 120° and -1 at
    // 180°. At 180° w is close to 0 and rounding can decide the sign of the result, which is why
    // expectSameRotation is used.
    const Case cases[] = {
        {"identity", 0, 0, 0},
        {"small turn", 0.1f, 0.2f, -0.3f},
        {"yaw 90", 0, HALF_PI, 0},
        {"pitch 180 (T = -1)", PI, 0, 0},
        {"yaw 180 (T = -1)", 0, PI, 0},
        {"roll 180 (T = -1)", 0, 0, PI},
        {"yaw 120 (T = 0)", 0, 2 * PI / 3, 0},
        {"pitch 120 (T = 0)", 2 * PI / 3, 0, 0},
        {"mixed large", 2.5f, -1.0f, 1.7f},
        {"mixed negative", -2.9f, 0.4f, -2.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion q = euler(c.ax, c.ay, c.az);
        Matrix m;
        m.fromQuaternion(q);
        m.invertRotation();
        Quaternion back;
        back.fromMatrix(m);
        expectSameRotation(back, q);
    }
}

// The turn by 120° about (1, 1, 1) permutes the axes: its matrix has a trace of exactly 0, so the
// second branch runs on a value the first branch's test only just misses (the Euler turns by 120°
// above land a rounding step below 0).
TEST(Quaternion, FromMatrixWithTraceExactlyZero) {
    const Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    Matrix m;
    m.fromQuaternion(q);
    m.invertRotation();
    // Products of 0.5 are exact in binary, so the diagonal can come out as exact zeros. The ASSERT
    // stops the test if the input no longer hits this boundary.
    ASSERT_EQ(m.m[5] + m.m[0] + m.m[10], 0.0f);
    Quaternion back;
    back.fromMatrix(m);
    expectSameRotation(back, q);
}

TEST(Quaternion, FromMatrixOfTransposedLayoutGivesInverse) {
    const Quaternion q = euler(0.4f, -0.2f, 0.9f);
    // The result below is compared without sign correction, so the expected quaternion must be the
    // one with positive w.
    ASSERT_GT(q.w, 0.0f);
    Matrix m;
    m.fromQuaternion(q);
    Quaternion back;
    back.fromMatrix(m);
    // The transpose of a rotation is its inverse, and for a unit quaternion that is the one with
    // x, y and z negated.
    expectQuaternion(back, {-q.x, -q.y, -q.z, q.w}, 2e-6f);
}

} // namespace
