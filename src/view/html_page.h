#pragma once

#include <string>
#include <string_view>

#include "view/view_scene.h"

// A view as one self-contained web page, which any current browser opens from the disk with
// nothing fetched: the pieces drawn in 3D on a canvas by a small renderer in the page itself (flat
// faces sorted back to front, lit from the viewer, in the colours of the VRML scenes, a face
// turned to the viewer in the piece's very colour), turned by dragging, with sliders that pull the
// pieces apart and show them one by one in the view's order. A view one cell thick is first seen
// from above, x to the right and y upwards; a thicker one from above and in front. `title` is
// plain text, shown as the page's title and heading.
std::string html_page(const ViewScene& scene, std::string_view title);
