#pragma once

#include <cstdint>
#include <vector>

class QImage;

namespace ambrix {

// What a box blur reads beyond an image's edge.
enum class BlurEdges {
    extend,      // the edge pixel continues (a picture's border does not darken)
    transparent, // nothing (a shadow fades out towards the edge)
};

// One box blur of radius `radius` along a line of `count` 32-bit pixels (any byte order; each byte
// is blurred on its own), from `in` to `out`. Windows up to 257 pixels wide.
void boxBlurLine(const std::uint32_t* in, std::uint32_t* out, int count, int radius, BlurEdges edges);

// Blurs a 32-bit image in place: for each radius a horizontal then a vertical box blur. Three
// passes come close to a Gaussian; on premultiplied pixels colour and coverage blur together.
void boxBlur(QImage& image, const std::vector<int>& radii, BlurEdges edges);

// The radii of `passes` box blurs whose sequence approximates a Gaussian of standard deviation
// `sigma` (pixels).
std::vector<int> boxRadiiForGaussian(double sigma, int passes);

// A Gaussian blur of standard deviation `sigma` approximated by three box blurs in each direction.
void gaussianBlur(QImage& image, double sigma, BlurEdges edges);

} // namespace ambrix
