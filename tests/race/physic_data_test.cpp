/*
 * Tests for CPPhysicData. They cover the weight_div mass divisor and the decoding of raw header
 * and shape records into kind, collision id, material, mass and boxes. They also cover a body that
 * starts at its object's placement and follows it, and physics data attached to every physics node
 * of a loaded model through the resource manager's factory. Records are byte arrays of
 * kRecordSize, filled by Put and PutF as 4-byte fields by index. TearDown resets g_weight_div to 0
 * so the divisor does not carry over into later tests.
 */
#include "RaceFixture.h"

#include "Render/CPResourceManager.h"
#include "core/TempDir.h"
#include "meshes/MeshFixtures.h"

#include <cstring>

namespace {

using Record = std::uint8_t[CPPhysicData::kRecordSize];

// Writes field i at byte 4 × i in host byte order; i must stay below kRecordSize / 4, as no bounds
// are checked.
void Put(Record &r, int i, std::int32_t v) { std::memcpy(r + 4 * i, &v, 4); }
void PutF(Record &r, int i, float v) { std::memcpy(r + 4 * i, &v, 4); }

class PhysicData : public RaceFixture {
protected:
  void TearDown() override {
    g_weight_div = 0;
    RaceFixture::TearDown();
  }
};

TEST_F(PhysicData, WeightDivAtOrBelowZeroDividesNothing) {
  struct Case {
    int weightDiv;
    float expected;
  };
  // A divisor of 0, -4 or 1 leaves the mass at 12; a divisor of 4 gives 12 / 4 = 3.
  for (const Case c : {Case{0, 12.0f}, Case{-4, 12.0f}, Case{1, 12.0f}, Case{4, 3.0f}}) {
    g_weight_div = c.weightDiv;
    EXPECT_FLOAT_EQ(CPPhysicData::DivideMass(12.0f), c.expected) << "weight_div " << c.weightDiv;
    CPGameObject owner("crate");
    CPPhysicData data(CPPhysicData::kRigid, 12.0f, &owner);
    data.AddBox(CPVector3(0.0f), cpm::QuaternionIdentity(), CPVector3(1.0f), 0.0f);
    ASSERT_TRUE(data.CreateBody(world->GetSimulator()));
    // The created body carries the divided mass, and it stays finite even for a divisor of 0.
    EXPECT_FLOAT_EQ(data.GetRigidBody()->GetMass(), c.expected);
    EXPECT_TRUE(std::isfinite(data.GetRigidBody()->GetMass()));
  }
}

TEST_F(PhysicData, RecordsGiveKindIdsMassAndShapes) {
  Record header = {};
  // By the expectations below: field 1 is the kind (1 for rigid), field 2 the collision id, field
  // 3 the material and field 12 the mass.
  Put(header, 1, 1);
  Put(header, 2, 5);
  Put(header, 3, 1);
  PutF(header, 12, 40.0f);
  CPGameObject owner("crate");
  std::unique_ptr<CPPhysicData> data(CPPhysicData::FromHeader(header, &owner));
  EXPECT_EQ(data->GetKind(), CPPhysicData::kRigid);
  EXPECT_EQ(data->GetCollisionID(), 5);
  EXPECT_EQ(data->GetMaterial(), 1);
  EXPECT_FLOAT_EQ(data->GetMass(), 40.0f);

  // A 2 (x) by 3 (y) by 1 (height) box whose bottom face is centred at (1, 2, 0).
  Record box = {};
  // Fields 1, 2 and 3 give x size, height and y size; fields 4 and 5 give x and y. With no z
  // field, the centre z comes out as half the height, 0.5.
  PutF(box, 1, 2.0f);
  PutF(box, 2, 1.0f);
  PutF(box, 3, 3.0f);
  PutF(box, 4, 1.0f);
  PutF(box, 5, 2.0f);
  PutF(box, 10, 1.0f);
  EXPECT_TRUE(data->AddShapeRecord(box));
  Record unknown = {};
  // A shape type of 7 in field 0 is rejected and adds no shape.
  Put(unknown, 0, 7);
  EXPECT_FALSE(data->AddShapeRecord(unknown));
  ASSERT_EQ(data->GetShapes().size(), 1u);
  const CPPhysicData::Shape &s = data->GetShapes()[0];
  EXPECT_EQ(s.position, CPVector3(1, 2, 0.5f));
  EXPECT_EQ(s.size, CPVector3(2, 3, 1));

  Record bad = {};
  // A kind of 0 falls back to animated; collision id 900 and material -1 are out of range, so both
  // become 0 and the id is logged.
  Put(bad, 2, 900);
  Put(bad, 3, -1);
  std::unique_ptr<CPPhysicData> clamped(CPPhysicData::FromHeader(bad, &owner));
  EXPECT_EQ(clamped->GetKind(), CPPhysicData::kAnimated);
  EXPECT_EQ(clamped->GetCollisionID(), 0);
  EXPECT_EQ(clamped->GetMaterial(), 0);
  EXPECT_NE(log.find("collision id 900 out of range"), std::string::npos);
}

TEST_F(PhysicData, BodyStartsWhereItsObjectIsAndHandsPlacementBack) {
  CPGameObject *crate = new CPGameObject("crate");
  cars.emplace_back(crate);
  auto data = std::make_unique<CPPhysicData>(CPPhysicData::kRigid, 2.0f, crate);
  data->AddBox(CPVector3(0.0f), cpm::QuaternionIdentity(), CPVector3(1.0f), 0.0f);
  crate->SetPhysicData(std::move(data));
  crate->SetPosition(5, -3, 4);
  ASSERT_TRUE(world->AddBody(crate));
  auto *physics = dynamic_cast<CPPhysicData *>(crate->GetPhysicData());
  EXPECT_EQ(physics->GetBody()->GetPosition(), CPVector3(5, -3, 4));
  Run(3.0f);
  // A unit box comes to rest with its centre at half its height, 0.5, on the ground at z = 0, and
  // it does not drift in x.
  EXPECT_NEAR(crate->GetPosition().z, 0.5f, 0.05f);
  EXPECT_NEAR(crate->GetPosition().x, 5.0f, 1e-3f);
  // Moving the object moves its body.
  crate->SetPosition(0, 0, 10);
  // Setting the object's position moves its body at once.
  EXPECT_EQ(physics->GetBody()->GetPosition(), CPVector3(0, 0, 10));
  EXPECT_FLOAT_EQ(world->GroundHeight(3, 3, -99.0f), 0.0f);
  // Off the ground, GroundHeight returns the given fallback.
  EXPECT_FLOAT_EQ(world->GroundHeight(900, 3, -99.0f), -99.0f);
}

TEST_F(PhysicData, NoRigidBodyNoCar) {
  CPGameObject *prop = new CPGameObject("prop");
  cars.emplace_back(prop);
  EXPECT_FALSE(world->AddCar(prop));
  // An object without a rigid body is refused as a car, with a log line naming it.
  EXPECT_NE(log.find("prop has no rigid body"), std::string::npos);
  EXPECT_TRUE(world->Cars().empty());
}

} // namespace

TEST_F(PhysicData, PhysicsNodesOfLoadedModelsGetTheirData) {
  TempDir dir;
  CPMeshFile file;
  file.format = CPMeshFile::kPhysics;
  file.nodes.push_back(meshfix::Node("body", 0, 2));
  CPMeshNode &body = file.nodes[0];
  body.physics.value[1] = 1;
  body.physics.value[2] = 5;
  body.physics.SetFloat(12, 40.0f);
  CPShapeRecord box;
  box.F(1) = 2, box.F(2) = 1, box.F(3) = 3, box.F(4) = 1, box.F(10) = 1;
  body.shapes.push_back(box);
  body.children.push_back(meshfix::Node("w0"));
  TempDir::Write(dir.Path() / "Data/Meshes/jeep.p3d", meshfix::Bytes(file));
  TempDir::Write(dir.Path() / "Data/Meshes/jeep.rdf", "mesh = jeep.p3d\n");

  CPResourceManager resources;
  // The factory is installed only for this load and removed straight after, so other loads get no
  // physics data.
  CPPhysicData::InstallFactory();
  std::unique_ptr<CPGameObject> root(resources.LoadObject("jeep.rdf", 20));
  CPResourceManager::SetPhysicsFactory(nullptr);
  ASSERT_NE(root, nullptr);
  auto *data = dynamic_cast<CPPhysicData *>(root->GetPhysicData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetOwner(), root.get());
  EXPECT_EQ(data->GetKind(), CPPhysicData::kRigid);
  EXPECT_EQ(data->GetCollisionID(), 5);
  EXPECT_FLOAT_EQ(data->GetMass(), 40.0f);
  ASSERT_EQ(data->GetShapes().size(), 1u);
  // No y field is set in the shape record, so its centre y is 0.
  EXPECT_EQ(data->GetShapes()[0].position, CPVector3(1, 0, 0.5f));
  EXPECT_EQ(data->GetShapes()[0].size, CPVector3(2, 3, 1));
  // Every physics node gets its data, the child too: an animated body without shapes.
  auto *wheel = dynamic_cast<CPPhysicData *>(root->GetChild(0)->GetPhysicData());
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->GetKind(), CPPhysicData::kAnimated);
  EXPECT_TRUE(wheel->GetShapes().empty());
}
