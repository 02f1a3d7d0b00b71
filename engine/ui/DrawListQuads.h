// The draw list as a painting device draws it: each visible entry becomes a render-device quad
// (engine/render/RenderDevice.h) whose rectangles and triangles are in screen pixels, as the UI
// camera that sees the widget's layer maps them (no camera: world units are pixels).
//
//   - Sprites and textures lay their image out by type: Simple stretches it; Sliced keeps the
//     atlas borders (in units: one unit per texel, shrunk evenly when the widget is smaller than
//     both borders) and stretches the middle (drawn only with fillCenter); Tiled repeats it at its
//     texel size from the bottom-left, cutting the last row and column; Filled shows fillAmount of
//     it: Horizontal from the left (invert: from the right), Vertical from the bottom (invert:
//     from the top), Radial90 around the bottom-left corner from up to right, Radial180 around the
//     bottom middle from left over up to right, Radial360 around the centre from up, all
//     clockwise (invert: from the far end, counter-clockwise); Advanced draws as Simple. Flip
//     mirrors the laid-out image. A sprite whose atlas has no pixels draws its shape in its
//     colour; a sprite its atlas does not hold draws nothing.
//   - Labels draw their processed text in glyphs of the font chain (the one UseFonts set, else
//     the shared one) at the final font size, lines placed by the same metric that gave the
//     printed size: the block sits in the rectangle by the pivot (top, middle, bottom), each line
//     by the alignment (Automatic: by the pivot). Colour tags colour their characters; a gradient
//     runs from gradientTop to gradientBottom over each glyph; Shadow draws the text once more in
//     effectColor moved by effectDistance (right and down), Outline four times (diagonals),
//     Outline8 eight times, under the text.
//   - Clipping panels (the widget's and every one above it) give the quad's clip regions: upright
//     on screen, the final clip region in screen pixels and clipSoftness scaled the same way;
//     turned on screen, the final clip region and clipSoftness in the panel's own space with the
//     frame that takes screen pixels there (through its transform and camera), so it clips by its
//     own rectangle and its soft edges run along its sides.
//
// The scene's other drawn kinds join the widgets in the frame (AppendFrameQuads):
//   - Skeletons (engine/anim SkeletonAnimation, enabled on an active object): each region
//     attachment in draw order, its bone's current pose (the setup pose while nothing keyed plays)
//     placing it in the object's space, sampled from its atlas page's texture (none: plain
//     colour), tinted by its colour in that pose times the skeleton's, in the render queue of the material it draws with (the page's or its override).
//     A material of the shader "Hidden/Unlit/Skeleton N" is clipped by its first N clip
//     parameters ("_ClipOffsetI", "_ClipRangeI", "_ClipArgsI", world units: what the clipping
//     widget gives it), each one a clip region with its soft edges (a clip rectangle turned by
//     the parameters' turn clips by its own sides, in the parameters' space).
//   - Line renderers (engine/render LineRenderer, enabled on an active object): a strip through
//     the points, width and colour going from the start to the end by length along the line, in
//     its material's render queue (3000 without one).
// Both map to the screen as widgets do: the UI camera that sees their layer, else world units.
#pragma once
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/ui/DrawList.h"

namespace engine::ui {

// The quads of the list's visible entries, in order (appended to out).
void AppendDrawQuads(const std::vector<DrawEntry>& list, std::vector<render::DrawQuad>& out);
// One entry's quad (its geometry empty when the widget draws nothing).
render::DrawQuad MakeDrawQuad(const DrawEntry& entry);
// The skeletons' and line renderers' quads, in hierarchy order (appended to out).
void AppendSceneQuads(std::vector<render::DrawQuad>& out);
// The frame a painting device draws: the draw list's visible quads and the scene's, ordered by
// render queue (stable: widgets before the scene's kinds within one queue).
void AppendFrameQuads(std::vector<render::DrawQuad>& out);

}  // namespace engine::ui
