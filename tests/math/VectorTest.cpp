/*
 * Checks the vector operations on cases small enough to work out by hand. It also fixes where
 * members and free functions differ: in the length of a zero vector and in the operand order of
 * the cross product.
 */
#include "math/Vector.h"

#include <gtest/gtest.h>

namespace {

void expectVector(const Vector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vector, ZeroLengthRulesDifferBetweenMemberAndFreeOperations) {
    const Vector zero;
    // Dividing by a length of 1 keeps a zero vector at zero where a length of 0 would give NaN;
    // code that tests for zero length needs magnitude.
    EXPECT_EQ(zero.length(), 1.0f);
    EXPECT_EQ(magnitude(zero), 0.0f);

    Vector v;
    v.normalize();
    expectVector(v, 0, 0, 0);
    expectVector(normalized(zero), 0, 0, 0);
}

TEST(Vector, NormalisingGivesUnitLength) {
    Vector v(3, 0, 4);
    v.normalize();
    // The length is 5, so the components become 3/5 and 4/5.
    expectVector(v, 0.6f, 0, 0.8f);
    EXPECT_NEAR(v.length(), 1.0f, 1e-6f);
    expectVector(normalized(Vector(0, -5, 0)), 0, -1, 0);
}

TEST(Vector, CrossProductOrders) {
    expectVector(crossProduct({1, 0, 0}, {0, 1, 0}), 0, 0, 1);

    Vector p(1, 0, 0);
    p.leftCross({0, 1, 0});
    expectVector(p, 0, 0, -1);

    // leftCross is v × this, the negative of this × v, for any pair.
    const Vector a(1.5f, -2, 3), b(-0.5f, 4, 2);
    Vector left = a;
    left.leftCross(b);
    const Vector expected = crossProduct(b, a);
    expectVector(left, expected.x, expected.y, expected.z);
}

TEST(Vector, DotAndArithmeticAgree) {
    struct Case {
        Vector a, b;
    };
    const Case cases[] = {
        {{1, 2, 3}, {4, 5, 6}}, {{-1, 0, 2}, {3, -7, 0.5f}}, {{0, 0, 0}, {1, 1, 1}}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.a.dot(c.b), dotProduct(c.a, c.b));
    }
    expectVector(Vector(1, 2, 3) + Vector(4, 5, 6), 5, 7, 9);
    expectVector(Vector(1, 2, 3) - Vector(4, 5, 6), -3, -3, -3);
    expectVector(Vector(1, -2, 3) * 2.0f, 2, -4, 6);
    Vector s;
    // The chained call must act on s itself, not on a copy.
    s.set(1, 2, 3).zero();
    expectVector(s, 0, 0, 0);
}

} // namespace
