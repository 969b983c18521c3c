// Loads the scenes kelm writes into Coin, a real VRML 1.0 reader, and checks what a viewer
// would see: the node counts, the faces and their corners, the colours and the bounding box.

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <gtest/gtest.h>

#include <sstream>

#include "oracle_support.h"
#include "vrml/input_display.h"
#include "vrml/vrml_writer.h"

namespace {

// Shared by the handler and the tests, because Coin's callback is a plain function. It is set back
// to 0 before each read, so that errors from one scene do not count against the next.
int read_errors = 0;

void count_read_error(const SoError*, void*) {
  ++read_errors;
}

class VrmlParser : public testing::Test {
 protected:
  // Coin must be initialised before any node, action or class type is used, so this runs once
  // ahead of the first test.
  static void SetUpTestSuite() {
    SoDB::init();
    SoReadError::setHandlerCallback(count_read_error, nullptr);
  }
  static void TearDownTestSuite() { SoDB::finish(); }

  // Holds one reference to the root, given back at the end. Declare a Scene before the search
  // actions that run on it: they are then destroyed first, while the nodes their paths point to
  // still exist.
  struct Scene {
    SoSeparator* root = nullptr;
    bool vrml1 = false;
    ~Scene() {
      if (root != nullptr) root->unref();
    }
  };

  // Parses the whole text; a scene with any read error or trailing text fails.
  static void parse(const std::string& text, Scene& scene) {
    read_errors = 0;
    SoInput input;
    input.setBuffer(text.data(), text.size());
    scene.root = SoDB::readAll(&input);
    scene.vrml1 = input.isFileVRML1();
    // ASSERT leaves only this function, so a caller must test the root again before using it.
    ASSERT_NE(scene.root, nullptr);
    // A node comes from the reader with a count of zero. Without this reference, the first action
    // applied to the root could delete it when it finishes.
    scene.root->ref();
    EXPECT_EQ(read_errors, 0);
    EXPECT_TRUE(input.eof());
  }

  // The list returned belongs to `search` and is replaced by its next apply. Callers therefore
  // pass a separate action for each list they still need.
  static SoPathList& all_of(SoNode* root, SoType type, SoSearchAction& search) {
    search.setType(type);
    search.setInterest(SoSearchAction::ALL);
    search.apply(root);
    return search.getPaths();
  }

  // Every figure's faces are quadrilaterals whose corners lie among its cube's points.
  static int32_t checked_faces(SoNode* root) {
    SoSearchAction blocks;
    int32_t faces = 0;
    SoPathList& paths = all_of(root, SoIndexedFaceSet::getClassTypeId(), blocks);
    for (int p = 0; p < paths.getLength(); ++p) {
      auto* face_set = static_cast<SoIndexedFaceSet*>(paths[p]->getTail());
      // The node one step above the face set is its parent, among whose children the matching
      // coordinates are looked for.
      auto* block = static_cast<SoSeparator*>(paths[p]->getNodeFromTail(1));
      SoCoordinate3* coordinates = nullptr;
      for (int c = 0; c < block->getNumChildren(); ++c)
        if (block->getChild(c)->isOfType(SoCoordinate3::getClassTypeId()))
          coordinates = static_cast<SoCoordinate3*>(block->getChild(c));
      EXPECT_NE(coordinates, nullptr);
      if (coordinates == nullptr) continue;
      const int points = coordinates->point.getNum();
      int corners = 0;
      for (int i = 0; i < face_set->coordIndex.getNum(); ++i) {
        const int32_t index = face_set->coordIndex[i];
        // -1 closes a face: the indices 0 1 2 3 -1 bring `corners` to 4, then count one face and
        // start again at 0.
        if (index == -1) {
          EXPECT_EQ(corners, 4);
          corners = 0;
          ++faces;
          continue;
        }
        EXPECT_GE(index, 0);
        EXPECT_LT(index, points);
        ++corners;
      }
      // A last face without its closing -1 would leave corners over here and be missing from the
      // count.
      EXPECT_EQ(corners, 0);
    }
    return faces;
  }
};

// The search starts with FIRST_SOLUTION already fixed to the full depth of PIECE_COUNT, so one
// solution is expected. With any other number the text is empty, which the calling test rejects
// before parsing.
std::string first_solution_scene() {
  const auto prepared = prepared_builtin_table();
  std::vector<Solution> first;
  reference_search_subtree(prepared.get(), collect_solution, &first, FIRST_SOLUTION, PIECE_COUNT);
  if (first.size() != 1) return {};
  const PieceListHolder pieces(board_to_pieces(first[0].board));
  std::ostringstream scene;
  write_vrml_scene(scene, pieces.get());
  return scene.str();
}

TEST_F(VrmlParser, ASolutionFileIsTwelveFiguresFillingTheBox) {
  const std::string text = first_solution_scene();
  ASSERT_FALSE(text.empty());
  Scene scene;
  parse(text, scene);
  ASSERT_NE(scene.root, nullptr);
  EXPECT_TRUE(scene.vrml1);

  SoSearchAction materials, coordinates, faces;
  SoPathList& material_paths = all_of(scene.root, SoMaterial::getClassTypeId(), materials);
  // An ASSERT, since the colour loop below indexes twelve paths.
  ASSERT_EQ(material_paths.getLength(), 12);
  EXPECT_EQ(all_of(scene.root, SoCoordinate3::getClassTypeId(), coordinates).getLength(), 60);
  EXPECT_EQ(all_of(scene.root, SoIndexedFaceSet::getClassTypeId(), faces).getLength(), 60);
  // Spread over the 60 face sets, 720 faces make an average of 12 for each.
  EXPECT_EQ(checked_faces(scene.root), 720);

  const float colours[12][3] = {{1, 0, 0},     {1, .494f, 0}, {1, .988f, 0}, {.521f, 1, 0},
                                {.003f, 1, 0}, {0, 1, .486f}, {0, 1, .98f},  {0, .529f, 1},
                                {0, .011f, 1}, {.478f, 0, 1}, {.972f, 0, 1}, {1, 0, .537f}};
  // Colours are compared in the order the search meets the materials, so reordering the figures in
  // the scene fails here too.
  for (int i = 0; i < 12; ++i) {
    const auto* material = static_cast<SoMaterial*>(material_paths[i]->getTail());
    const SbColor colour = material->diffuseColor[0];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(colour[c], colours[i][c], 1e-4) << "figure " << i + 1;
  }

  SoGetBoundingBoxAction bounds(SbViewportRegion(640, 480));
  bounds.apply(scene.root);
  const SbBox3f box = bounds.getBoundingBox();
  const SbVec3f low = box.getMin(), high = box.getMax();
  // The box measures 3 by 5 by 4, a volume of 60 unit cells, and extends from z = 0 towards
  // negative z.
  const float expected_low[3] = {0, 0, -4}, expected_high[3] = {3, 5, 0};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(low[c], expected_low[c], 1e-4) << c;
    EXPECT_NEAR(high[c], expected_high[c], 1e-4) << c;
  }
}

TEST_F(VrmlParser, TheInputDisplayIsTwelveFiguresOfSixtyCubes) {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  std::ostringstream text;
  write_input_display(text, pieces.get());
  Scene scene;
  parse(text.str(), scene);
  ASSERT_NE(scene.root, nullptr);
  EXPECT_TRUE(scene.vrml1);
  SoSearchAction materials;
  EXPECT_EQ(all_of(scene.root, SoMaterial::getClassTypeId(), materials).getLength(), 12);
  EXPECT_EQ(checked_faces(scene.root), 720);
  SoGetBoundingBoxAction bounds(SbViewportRegion(640, 480));
  bounds.apply(scene.root);
  EXPECT_NEAR(bounds.getBoundingBox().getMin()[0], 0, 1e-4);
  EXPECT_NEAR(bounds.getBoundingBox().getMax()[0], 40, 1e-4);
}

// Reads without parse(), which expects an error-free scene. The second closing brace has no
// opening one; either a null root or a reported error counts as refusal.
TEST_F(VrmlParser, TrailingTextIsAnError) {
  Scene scene;
  read_errors = 0;
  const std::string text = "#VRML V1.0 ascii\nSeparator { }\n}\n";
  SoInput input;
  input.setBuffer(text.data(), text.size());
  scene.root = SoDB::readAll(&input);
  // Balances the unref in Scene's destructor when a root is returned despite the error.
  if (scene.root != nullptr) scene.root->ref();
  EXPECT_TRUE(scene.root == nullptr || read_errors > 0);
}

}  // namespace
