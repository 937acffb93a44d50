// OpenGL 1.1 types and the token values Glovan uses.
#pragma once

#include <cstdint>

// Sized as a 32-bit unsigned int, which meets OpenGL's rule that a GLenum holds at least 32 bits.
typedef unsigned int GLenum;
// One byte; OpenGL reads any non-zero GLboolean as true, not only GL_TRUE.
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
// Signed like GLint, so a negative width or count arrives as a negative int.
typedef int GLsizei;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef float GLfloat;
// By OpenGL's rules the clamped types carry values meant for the range 0 to 1, such as colours and
// depths; the typedef itself clamps nothing.
typedef float GLclampf;
// GLdouble is what glFrustum and glOrtho take for their bounds.
typedef double GLdouble;
typedef double GLclampd;
typedef void GLvoid;

constexpr GLboolean GL_FALSE = 0;
constexpr GLboolean GL_TRUE = 1;

// The only two modes the matrix code keeps; GL_TEXTURE and any other value act on a scratch matrix
// there.
constexpr GLenum GL_MODELVIEW = 0x1700;
constexpr GLenum GL_PROJECTION = 0x1701;
constexpr GLenum GL_TEXTURE = 0x1702;
// The only two names glGetFloatv answers; any other is logged and leaves params untouched.
constexpr GLenum GL_MODELVIEW_MATRIX = 0x0BA6;
constexpr GLenum GL_PROJECTION_MATRIX = 0x0BA7;

// Primitive modes.
constexpr GLenum GL_POINTS = 0x0000;
constexpr GLenum GL_LINES = 0x0001;
constexpr GLenum GL_LINE_LOOP = 0x0002;
constexpr GLenum GL_LINE_STRIP = 0x0003;
constexpr GLenum GL_TRIANGLES = 0x0004;
constexpr GLenum GL_TRIANGLE_STRIP = 0x0005;
constexpr GLenum GL_TRIANGLE_FAN = 0x0006;
constexpr GLenum GL_QUADS = 0x0007;
constexpr GLenum GL_QUAD_STRIP = 0x0008;
// The modes run 0 to 9 in this order, so the test mode <= GL_POLYGON covers every mode listed.
constexpr GLenum GL_POLYGON = 0x0009;

// Data types.
constexpr GLenum GL_BYTE = 0x1400;
constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
constexpr GLenum GL_SHORT = 0x1402;
constexpr GLenum GL_UNSIGNED_SHORT = 0x1403;
constexpr GLenum GL_INT = 0x1404;
constexpr GLenum GL_UNSIGNED_INT = 0x1405;
constexpr GLenum GL_FLOAT = 0x1406;
// GL_BYTE to GL_FLOAT run one apart, so a type minus GL_BYTE gives 0 to 6; GL_DOUBLE lies outside
// that run.
constexpr GLenum GL_DOUBLE = 0x140A;

// Client arrays.
constexpr GLenum GL_VERTEX_ARRAY = 0x8074;
constexpr GLenum GL_NORMAL_ARRAY = 0x8075;
constexpr GLenum GL_COLOR_ARRAY = 0x8076;
// GL_TEXTURE_COORD_ARRAY does not follow GL_COLOR_ARRAY by one, so the four arrays are not one
// contiguous run.
constexpr GLenum GL_TEXTURE_COORD_ARRAY = 0x8078;

// Capabilities of glEnable and glDisable.
constexpr GLenum GL_CULL_FACE = 0x0B44;
constexpr GLenum GL_DEPTH_TEST = 0x0B71;
constexpr GLenum GL_FOG = 0x0B60;
constexpr GLenum GL_POINT_SMOOTH = 0x0B10;
constexpr GLenum GL_STENCIL_TEST = 0x0B90;
constexpr GLenum GL_ALPHA_TEST = 0x0BC0;
constexpr GLenum GL_BLEND = 0x0BE2;
constexpr GLenum GL_SCISSOR_TEST = 0x0C11;
constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
// User clip plane i is GL_CLIP_PLANE0 + i.
constexpr GLenum GL_CLIP_PLANE0 = 0x3000;
constexpr GLenum GL_POLYGON_OFFSET_FILL = 0x8037;
// The shared-palette extension's capability: one palette for every paletted texture.
constexpr GLenum GL_SHARED_TEXTURE_PALETTE_EXT = 0x81FB;

// Comparison functions.
constexpr GLenum GL_NEVER = 0x0200;
constexpr GLenum GL_LESS = 0x0201;
constexpr GLenum GL_EQUAL = 0x0202;
constexpr GLenum GL_LEQUAL = 0x0203;
constexpr GLenum GL_GREATER = 0x0204;
constexpr GLenum GL_NOTEQUAL = 0x0205;
constexpr GLenum GL_GEQUAL = 0x0206;
// NEVER to ALWAYS run 0x0200 to 0x0207, so a function minus GL_NEVER gives 0 to 7; GL_LEQUAL, for
// example, gives 3.
constexpr GLenum GL_ALWAYS = 0x0207;

// Blend factors.
constexpr GLenum GL_ZERO = 0;
// GL_ZERO and GL_ONE equal 0 and 1, the values of GL_FALSE and GL_TRUE, so a zeroed factor reads
// as GL_ZERO.
constexpr GLenum GL_ONE = 1;
constexpr GLenum GL_SRC_COLOR = 0x0300;
constexpr GLenum GL_ONE_MINUS_SRC_COLOR = 0x0301;
constexpr GLenum GL_SRC_ALPHA = 0x0302;
constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr GLenum GL_DST_ALPHA = 0x0304;
constexpr GLenum GL_ONE_MINUS_DST_ALPHA = 0x0305;
constexpr GLenum GL_DST_COLOR = 0x0306;
// The other factors run 0x0300 to 0x0307 in pairs of a factor and its one-minus form, so an odd
// value is always a one-minus form.
constexpr GLenum GL_ONE_MINUS_DST_COLOR = 0x0307;

// Stencil operations (and GL_ZERO).
constexpr GLenum GL_INVERT = 0x150A;
constexpr GLenum GL_KEEP = 0x1E00;
constexpr GLenum GL_REPLACE = 0x1E01;
constexpr GLenum GL_INCR = 0x1E02;
// GL_INVERT lies far from the other operations, and GL_ZERO serves as the zero operation, so no
// run from GL_KEEP covers all six.
constexpr GLenum GL_DECR = 0x1E03;

// Faces, shading, polygon modes and clear bits.
constexpr GLenum GL_FRONT = 0x0404;
constexpr GLenum GL_BACK = 0x0405;
constexpr GLenum GL_FLAT = 0x1D00;
constexpr GLenum GL_SMOOTH = 0x1D01;
constexpr GLenum GL_FILL = 0x1B02;
constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x0100;
// Clear bits are single bits combined with |: GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT is 0x4100.
constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x4000;

// Queries.
constexpr GLenum GL_NO_ERROR = 0;
constexpr GLenum GL_MAX_TEXTURE_SIZE = 0x0D33;
constexpr GLenum GL_MAX_TEXTURE_UNITS_ARB = 0x84E2;
constexpr GLenum GL_VENDOR = 0x1F00;
constexpr GLenum GL_RENDERER = 0x1F01;
constexpr GLenum GL_VERSION = 0x1F02;
constexpr GLenum GL_EXTENSIONS = 0x1F03;

// Texture units of the two multitexture extensions.
constexpr GLenum GL_TEXTURE0_SGIS = 0x835E;
constexpr GLenum GL_TEXTURE1_SGIS = 0x835F;
constexpr GLenum GL_TEXTURE0_ARB = 0x84C0;
// Each extension numbers its units one apart, so the unit is the token minus that extension's
// TEXTURE0, 0 or 1 here.
constexpr GLenum GL_TEXTURE1_ARB = 0x84C1;

// Texture objects, environment and parameters.
constexpr GLenum GL_TEXTURE_ENV = 0x2300;
constexpr GLenum GL_TEXTURE_ENV_MODE = 0x2200;
constexpr GLenum GL_MODULATE = 0x2100;
constexpr GLenum GL_DECAL = 0x2101;
constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
constexpr GLenum GL_NEAREST = 0x2600;
constexpr GLenum GL_LINEAR = 0x2601;
// The mipmap filters are valid only for the minification filter; the magnification filter takes
// GL_NEAREST or GL_LINEAR.
constexpr GLenum GL_NEAREST_MIPMAP_NEAREST = 0x2700;
constexpr GLenum GL_LINEAR_MIPMAP_NEAREST = 0x2701;
constexpr GLenum GL_NEAREST_MIPMAP_LINEAR = 0x2702;
constexpr GLenum GL_LINEAR_MIPMAP_LINEAR = 0x2703;
constexpr GLenum GL_CLAMP = 0x2900;
constexpr GLenum GL_REPEAT = 0x2901;

// Pixel formats of texture images, and the internal formats Glovan knows.
constexpr GLenum GL_COLOR_INDEX = 0x1900;
constexpr GLenum GL_RED = 0x1903;
constexpr GLenum GL_ALPHA = 0x1906;
constexpr GLenum GL_RGB = 0x1907;
constexpr GLenum GL_RGBA = 0x1908;
constexpr GLenum GL_LUMINANCE = 0x1909;
constexpr GLenum GL_LUMINANCE_ALPHA = 0x190A;
constexpr GLenum GL_R3_G3_B2 = 0x2A10;
constexpr GLenum GL_RGB4 = 0x804F;
constexpr GLenum GL_RGB5 = 0x8050;
constexpr GLenum GL_RGB8 = 0x8051;
constexpr GLenum GL_RGBA2 = 0x8055;
constexpr GLenum GL_RGBA4 = 0x8056;
constexpr GLenum GL_RGB5_A1 = 0x8057;
constexpr GLenum GL_RGBA8 = 0x8058;
// An internal format of 8-bit indices into a palette.
constexpr GLenum GL_COLOR_INDEX8_EXT = 0x80E5;
constexpr GLenum GL_RGB_ZQTC = 0x83A0;
constexpr GLenum GL_RGB4_ZQTC = 0x83A1;

// Point parameters.
constexpr GLenum GL_POINT_SIZE_MIN_EXT = 0x8126;
constexpr GLenum GL_POINT_SIZE_MAX_EXT = 0x8127;
constexpr GLenum GL_POINT_FADE_THRESHOLD_SIZE_EXT = 0x8128;
// The point-parameter extension's names; GL_DISTANCE_ATTENUATION_EXT takes three coefficients, the
// others one value each.
constexpr GLenum GL_DISTANCE_ATTENUATION_EXT = 0x8129;
