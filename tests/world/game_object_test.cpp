/*
 * Tests CPGameObject: its starting state, the child tree (ownership, duplicate names, lookups,
 * cycles, moving and deleting children), nested transforms and dirty tracking, level-of-detail
 * followers, clips and fire material by object kind, and animations. Further tests cover
 * activation and script messages through the script fixture's kernel, updater tasks, ignition
 * through a static flame factory, XML descriptions loaded from Data/Descriptions, and deep
 * copying. Children are made with new and owned by their parent, which destroys its subtree.
 * CPManagedObject::IsLive tells the tests whether a pointer still names a live object.
 */
#include "WorldFakes.h"
#include "script/ScriptFixture.h"
#include "world/CPGameObject.h"
#include "world/CPObjUpdater.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

constexpr float kHalfPi = 1.57079632679f;

void ExpectNear(const CPVector3 &actual, const CPVector3 &expected, const char *what = "") {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " component " << i;
}

// Prints the pointer as a decimal integer. The expectations compare it with the object identifiers
// that appear in the script's recorded text.
std::string Address(const CPGameObject *o) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIdPTR, reinterpret_cast<std::intptr_t>(o));
  return text;
}

TEST(GameObjectTest, StartsAsDescribed) {
  CPGameObject o("crate");
  // The type name carries the object's own name after the class name.
  EXPECT_EQ(o.GetTypeName(), "CPGameObject - crate");
  EXPECT_EQ(o.GetFlameType(), -1);
  EXPECT_FALSE(o.IsActive());
  EXPECT_TRUE(o.IsVisible());
  EXPECT_TRUE(o.GetPassFlag());
  EXPECT_TRUE(o.GetCollisionFlag());
  EXPECT_TRUE(o.GetShadowFlag());
  EXPECT_TRUE(o.IsMoved());
  EXPECT_TRUE(o.IsTransformDirty());
  EXPECT_EQ(o.GetLineColour(), 0xFF4E4E4Eu);
  EXPECT_EQ(o.GetKind(), CPGameObject::kMesh);
  EXPECT_EQ(o.GetRotation().w, 1.0f);
  EXPECT_EQ(o.GetParent(), nullptr);
  EXPECT_EQ(o.GetDescription().FirstChildElement(), nullptr);
}

TEST(GameObjectTest, TwoChildrenOfOneNameBothStayAndTheSecondIsFound) {
  CPGameObject car("car");
  auto *front = new CPGameObject("wheel");
  auto *back = new CPGameObject("wheel");
  car.AddChild(front);
  car.AddChild(back);
  ASSERT_EQ(car.GetChildCount(), 2u);
  EXPECT_EQ(car.GetChild(0), front);
  EXPECT_EQ(car.GetChild(1), back);
  // Both children stay in order, and a lookup by the shared name returns the one added later.
  EXPECT_EQ(car.FindChild("wheel"), back);
  EXPECT_EQ(front->GetParent(), &car);
}

// root ── a ── t (a1)
//      ├─ b ── t (b1)
//      └─ t (t2, added last)
TEST(GameObjectTest, FindChildAsksEachMapBeforeGoingDeeper) {
  CPGameObject root("root");
  auto *a = new CPGameObject("a"), *b = new CPGameObject("b");
  auto *a1 = new CPGameObject("t"), *b1 = new CPGameObject("t"), *deep = new CPGameObject("deep");
  root.AddChild(a);
  root.AddChild(b);
  a->AddChild(a1);
  b->AddChild(b1);
  b1->AddChild(deep);
  EXPECT_EQ(root.FindChild("t"), a1) << "depth-first, child order";
  EXPECT_EQ(root.FindChild("deep"), deep);
  EXPECT_EQ(root.FindChild("root"), nullptr) << "never the object itself";
  EXPECT_EQ(root.FindChild("none"), nullptr);
  auto *t2 = new CPGameObject("t");
  root.AddChild(t2);
  EXPECT_EQ(root.FindChild("t"), t2) << "the own map first";

  std::vector<CPGameObject *> order;
  // CollectObjects lists the object first and then its subtree in depth-first child order.
  root.CollectObjects(order);
  const std::vector<CPGameObject *> expected{&root, a, a1, b, b1, deep, t2};
  EXPECT_EQ(order, expected);
}

TEST(GameObjectTest, CyclesAreRefused) {
  CPGameObject root("root");
  auto *a = new CPGameObject("a");
  auto *b = new CPGameObject("b");
  ASSERT_TRUE(root.AddChild(a));
  ASSERT_TRUE(a->AddChild(b));
  // Self, an ancestor added under its descendant, a parent added under its own child, and null are
  // all refused. The tree is left unchanged with its three objects.
  EXPECT_FALSE(root.AddChild(&root));
  EXPECT_FALSE(b->AddChild(&root));
  EXPECT_FALSE(b->AddChild(a));
  EXPECT_FALSE(root.AddChild(nullptr));
  EXPECT_EQ(root.GetParent(), nullptr);
  EXPECT_EQ(a->GetParent(), &root);
  EXPECT_EQ(b->GetChildCount(), 0u);
  std::vector<CPGameObject *> all;
  root.CollectObjects(all);
  EXPECT_EQ(all.size(), 3u);
}

TEST(GameObjectTest, AChildMovedToAnotherParentLeavesTheFirst) {
  CPGameObject first("first"), second("second");
  auto *c = new CPGameObject("c");
  first.AddChild(c);
  // Adding c to second removes it from first's child list and from first's name lookup.
  ASSERT_TRUE(second.AddChild(c));
  EXPECT_EQ(first.GetChildCount(), 0u);
  EXPECT_EQ(first.FindChild("c"), nullptr);
  EXPECT_EQ(second.FindChild("c"), c);
  EXPECT_EQ(c->GetParent(), &second);
}

TEST(GameObjectTest, DeletingAChildLeavesNoTraceInItsParent) {
  CPGameObject root("root");
  auto *c = new CPGameObject("gone");
  auto *kept = new CPGameObject("kept");
  root.AddChild(c);
  root.AddChild(kept);
  // Deleting a child directly takes it out of its parent's list and name lookup.
  delete c;
  EXPECT_EQ(root.GetChildCount(), 1u);
  EXPECT_EQ(root.FindChild("gone"), nullptr);
  EXPECT_EQ(root.FindChild("kept"), kept);
}

TEST(GameObjectTest, AParentDestroysItsSubtree) {
  auto *root = new CPGameObject("root");
  auto *a = new CPGameObject("a");
  auto *b = new CPGameObject("b");
  root->AddChild(a);
  a->AddChild(b);
  auto *visual = new FakeVisual;
  b->SetVisual(visual);
  // Deleting the root destroys a, b and the visual b owns.
  delete root;
  EXPECT_FALSE(CPManagedObject::IsLive(a));
  EXPECT_FALSE(CPManagedObject::IsLive(b));
  EXPECT_FALSE(CPManagedObject::IsLive(visual));
}

TEST(GameObjectTest, NestedTransforms) {
  // parent at (10, 0, 0) turned 90 degrees about z; child 1 along its x;
  // grandchild 2 along the child's x, itself turned 90 degrees about x.
  CPGameObject parent("parent");
  auto *child = new CPGameObject("child");
  auto *grandchild = new CPGameObject("grandchild");
  parent.AddChild(child);
  child->AddChild(grandchild);
  parent.SetPosition(10, 0, 0);
  parent.SetRotation(cpm::QuaternionRotationAxis({0, 0, 1}, kHalfPi));
  child->SetPosition(1, 0, 0);
  grandchild->SetPosition(2, 0, 0);
  grandchild->SetRotation(cpm::QuaternionRotationAxis({1, 0, 0}, kHalfPi));
  parent.UpdateTransform();

  // The parent's turn maps the child's (1, 0, 0) to (0, 1, 0), and the move adds 10 along x,
  // giving (10, 1, 0). The grandchild, 3 along the same axis in total, lands at (10, 3, 0).
  ExpectNear(cpm::GetTranslation(child->GetWorldTransform()), {10, 1, 0}, "child");
  ExpectNear(cpm::GetTranslation(grandchild->GetWorldTransform()), {10, 3, 0}, "grandchild");
  // The grandchild's own y: x-turn takes it to z, which the z-turn keeps.
  ExpectNear(cpm::TransformNormal({0, 1, 0}, grandchild->GetWorldTransform()), {0, 0, 1}, "y axis");
  // Its own z: x-turn takes it to -y, the z-turn to +x.
  ExpectNear(cpm::TransformNormal({0, 0, 1}, grandchild->GetWorldTransform()), {1, 0, 0}, "z axis");
  // After one UpdateTransform at the top, the transform the child sees as its parent's equals the
  // parent's world transform.
  EXPECT_EQ(child->GetParentTransform(), parent.GetWorldTransform());
  EXPECT_FALSE(parent.IsTransformDirty());
  EXPECT_FALSE(grandchild->IsTransformDirty());
  EXPECT_TRUE(grandchild->IsMoved());
}

TEST(GameObjectTest, TransformsAreRecomputedOnlyWhenDirty) {
  CPGameObject o("mesh");
  auto *visual = new FakeVisual;
  o.SetVisual(visual);
  o.SetPosition(1, 2, 3);
  EXPECT_FALSE(o.IsMoved());
  o.UpdateTransform();
  EXPECT_EQ(visual->transforms, 1);
  ExpectNear(cpm::GetTranslation(visual->world), {1, 2, 3});
  // Nothing has changed since the last update, so no second SetWorldTransform reaches the visual.
  o.UpdateTransform();
  EXPECT_EQ(visual->transforms, 1);
  o.SetKind(CPGameObject::kSprite);
  o.SetPosition(0, 0, 0);
  o.UpdateTransform();
  // Even with a new position, a sprite's transform is not pushed to its visual.
  EXPECT_EQ(visual->transforms, 1) << "only meshes follow their object";
}

TEST(GameObjectTest, LevelOfDetailObjectsFollow) {
  CPGameObject o("tree");
  auto *far = new CPGameObject("tree_far");
  // The first entry is the object itself at distance 0. The far entry follows its world transform,
  // pass flag and shadow flag.
  o.LodList().push_back({&o, 0});
  o.LodList().push_back({far, 100});
  o.SetPosition(4, 5, 6);
  o.SetRotation(cpm::QuaternionRotationAxis({0, 0, 1}, kHalfPi));
  o.UpdateTransform();
  ExpectNear(cpm::GetTranslation(far->GetWorldTransform()), {4, 5, 6});
  o.SetPassFlag(false);
  EXPECT_FALSE(far->GetPassFlag());
  o.ClearShadowFlag();
  EXPECT_FALSE(far->GetShadowFlag());
}

TEST(GameObjectTest, ClipsAndFireMaterialReachTheRightKinds) {
  CPGameObject root("root");
  root.SetKind(CPGameObject::kGroup);
  auto *mesh = new CPGameObject("mesh");
  auto *animated = new CPGameObject("animated");
  auto *sprite = new CPGameObject("sprite");
  animated->SetKind(CPGameObject::kAnimatedMesh);
  sprite->SetKind(CPGameObject::kSprite);
  FakeVisual *v[3];
  CPGameObject *objects[3] = {mesh, animated, sprite};
  FakeMaterial fire;
  for (int i = 0; i < 3; ++i) {
    v[i] = new FakeVisual;
    objects[i]->SetVisual(v[i]);
    objects[i]->SetFireMaterial(&fire);
    root.AddChild(objects[i]);
  }
  // Of the three kinds, only the animated mesh receives the clip. The fire material reaches the
  // mesh and the animated mesh but not the sprite.
  root.StartClip("run", true);
  EXPECT_TRUE(v[0]->clips.empty());
  EXPECT_EQ(v[1]->clips, std::vector<std::string>{"run"});
  EXPECT_TRUE(v[2]->clips.empty());
  root.ShowFireMaterial();
  EXPECT_EQ(v[0]->material, &fire);
  EXPECT_EQ(v[1]->material, &fire);
  EXPECT_EQ(v[2]->material, nullptr);
}

TEST(GameObjectTest, AnimationsRegisterAndIdleBecomesCurrent) {
  CPGameObject o("door");
  auto *open = new FakeAnimation, *idle = new FakeAnimation;
  o.AddAnimation("open", open);
  EXPECT_TRUE(o.IsAnimated());
  // Adding an animation clears the pass flag. None becomes current until one named "idle" is
  // added.
  EXPECT_FALSE(o.GetPassFlag());
  EXPECT_EQ(o.GetCurrentAnimation(), nullptr);
  o.AddAnimation("idle", idle);
  EXPECT_EQ(o.GetCurrentAnimation(), idle);
  EXPECT_EQ(o.GetAnimation("open"), open);
  auto *other = new FakeAnimation;
  o.AddAnimation("open", other);
  EXPECT_FALSE(CPManagedObject::IsLive(open)) << "a replaced animation is destroyed";
  EXPECT_EQ(o.GetAnimation("open"), other);
}

class ScriptedObjectTest : public ScriptFixture {
public:
  void SetUp() override {
    ASSERT_TRUE(LoadScripts({{"obj", kCommandRecorder}}));
    // Got reads the script's "got" text, which the tests compare with the calls the object made to
    // the script.
    script = Script("obj");
  }
  std::string Got() { return Text("obj", "got"); }
  CPLuaScript *script = nullptr;
};

TEST_F(ScriptedObjectTest, ActivationRunsTasksAndPostsOnce) {
  CPGameObject root("root");
  auto *child = new CPGameObject("emitter");
  child->SetKind(CPGameObject::kParticles);
  auto *particles = new FakeVisual(true);
  child->SetVisual(particles);
  auto *idle = new FakeAnimation;
  root.AddAnimation("idle", idle);
  root.AddChild(child);
  root.AttachScript(script);
  EXPECT_FALSE(child->GetPassFlag()) << "attaching clears the pass flag on the subtree";

  // Deactivating first and then activating twice must post add_object only once. Priority 200
  // reaches the idle animation, the particle visual's task and the script.
  root.Deactivate();
  root.Activate(200);
  root.Activate(200);
  EXPECT_TRUE(root.IsActive());
  EXPECT_TRUE(child->IsActive());
  EXPECT_TRUE(kernel->Contains(idle));
  EXPECT_TRUE(kernel->Contains(&particles->task));
  EXPECT_EQ(idle->GetPriority(), 200);
  EXPECT_EQ(particles->task.GetPriority(), 200);
  EXPECT_EQ(script->GetPriority(), 200);
  // One kernel pass: the particle task's update count becomes 1 and the queued message reaches the
  // script.
  Pass();
  EXPECT_EQ(Got(), "add_object(" + Address(&root) + ")");
  EXPECT_EQ(particles->task.updates, 1);

  root.Deactivate();
  // A second Deactivate adds no second delete_object. The tasks stop but the script keeps running.
  root.Deactivate();
  EXPECT_FALSE(child->IsActive());
  EXPECT_FALSE(particles->task.IsRunning());
  EXPECT_FALSE(idle->IsRunning());
  Pass();
  EXPECT_EQ(Got(), "add_object(" + Address(&root) + ")delete_object(" + Address(&root) + ")");
  EXPECT_TRUE(script->IsRunning()) << "the attached script keeps running";
}

TEST_F(ScriptedObjectTest, HitsAndAnimationEndsArePosted) {
  CPGameObject o("target");
  // Hits before the script is attached and started post nothing. Of the two hits after it, only
  // the first appears, as damage(12.50); the hit whose last argument is true is not posted.
  o.Hit({0, 0, 0}, {1, 0, 0}, 12.5f, nullptr, false);
  o.AttachScript(script);
  ASSERT_TRUE(StartScript("obj"));
  o.Hit({0, 0, 0}, {1, 0, 0}, 12.5f, nullptr, false);
  o.Hit({0, 0, 0}, {1, 0, 0}, 99.0f, nullptr, true);
  o.OnAnimationEnd();
  Pass();
  EXPECT_EQ(Got(), "damage(12.50)animation_end(" + Address(&o) + ")");
}

TEST_F(ScriptedObjectTest, AGoneScriptIsNotReached) {
  CPGameObject o("orphan");
  auto *doomed = new CPLuaScript;
  o.AttachScript(doomed);
  EXPECT_EQ(o.GetAttachedScript(), doomed);
  // Deleting the script clears the object's pointer to it, so the later Activate, Hit and
  // Deactivate must not reach it.
  delete doomed;
  EXPECT_EQ(o.GetAttachedScript(), nullptr);
  o.Activate(200);
  o.Hit({0, 0, 0}, {1, 0, 0}, 1.0f, nullptr, false);
  o.Deactivate();
}

TEST_F(ScriptedObjectTest, UpdatersRunInPriorityOrderAndOutliveTheirTargets) {
  std::string order;
  struct Target : CPGameObject {
    Target(const std::string &n, std::string *log) : CPGameObject(n), log(log) {}
    void Step() { *log += GetName(); }
    std::string *log;
  };
  auto *a = new Target("a", &order), *b = new Target("b", &order), *c = new Target("c", &order);
  // b runs first at priority 200. a and c share 500 and run in the order they were added, giving
  // "bac". uc is made with type 3 and the others with the default 0.
  CPObjUpdater ua(a, &Target::Step), ub(b, &Target::Step), uc(c, &Target::Step, 3);
  ua.SetPriority(500);
  ub.SetPriority(200);
  uc.SetPriority(500);
  EXPECT_EQ(ua.GetTypeName(), "CPObjUpdater");
  EXPECT_EQ(ua.GetType(), 0);
  EXPECT_EQ(uc.GetType(), 3);
  kernel->AddTask(&ua);
  kernel->AddTask(&ub);
  kernel->AddTask(&uc);
  Pass();
  EXPECT_EQ(order, "bac");
  // Deleting a target clears its updater's target, so later passes skip that updater: "bc" is
  // added, then nothing once all are gone.
  delete a;
  EXPECT_EQ(ua.GetTarget(), nullptr);
  Pass();
  EXPECT_EQ(order, "bacbc");
  delete b;
  delete c;
  Pass();
  EXPECT_EQ(order, "bacbc");
  // The kernel is released before the updaters on the stack go out of scope, so it never holds
  // tasks that have been destroyed.
  kernel.reset();
}

TEST_F(ScriptedObjectTest, IgnitesOnce) {
  int made = 0;
  // The factory is static and shared, so it is reset to null right after use. It is called with
  // the flame type and with the new child named "flame", not with the barrel.
  CPGameObject::SetFlameFactory([&made](int type, CPGameObject *owner) -> CPVisual * {
    EXPECT_EQ(type, 2);
    EXPECT_EQ(owner->GetName(), "flame");
    ++made;
    return new FakeVisual(true);
  });
  CPGameObject barrel("barrel");
  auto *lid = new CPGameObject("lid");
  barrel.AddChild(lid);
  barrel.SetFlameType(2);
  barrel.SetPosition(3, 0, 0);
  barrel.UpdateTransform();
  // The second Ignite does nothing: the factory runs once and the flame type falls back to -1. The
  // barrel gains a particles child whose task is in the kernel at priority 200 and which sits at
  // the barrel's (3, 0, 0).
  barrel.Ignite(1.0f);
  barrel.Ignite(1.0f);
  CPGameObject::SetFlameFactory(nullptr);

  EXPECT_EQ(made, 1);
  EXPECT_EQ(barrel.GetFlameType(), -1);
  ASSERT_EQ(barrel.GetChildCount(), 2u);
  CPGameObject *flame = barrel.FindChild("flame");
  ASSERT_NE(flame, nullptr);
  EXPECT_EQ(flame->GetKind(), CPGameObject::kParticles);
  auto *particles = dynamic_cast<FakeVisual *>(flame->GetVisual());
  ASSERT_NE(particles, nullptr);
  EXPECT_TRUE(kernel->Contains(&particles->task));
  EXPECT_EQ(particles->task.GetPriority(), 200);
  ExpectNear(cpm::GetTranslation(flame->GetWorldTransform()), {3, 0, 0});
}

class DescriptionTest : public ::testing::Test {
public:
  TempDir dir;
  std::string log;
  DescriptionTest() {
    // Log text is gathered so tests can check that failures name the file; the destructor removes
    // the listener before this object goes away.
    GetLog().SetListener([this](int, const std::string &t) { log += t; });
  }
  ~DescriptionTest() override { GetLog().SetListener(nullptr); }
};

TEST_F(DescriptionTest, LoadsFromTheDescriptionsFolder) {
  TempDir::Write(dir.Path() / "Data" / "Descriptions" / "car.xml",
                 R"(<car><engine power="120" name="v8"/><wheels count="4"/></car>)");
  CPGameObject o("car");
  // The upper-case name still finds car.xml.
  o.SetDescriptionName("CAR.XML");
  ASSERT_TRUE(o.LoadDescription());
  const tinyxml2::XMLElement *engine = o.GetDescription().FirstChildElement("car")->FirstChildElement("engine");
  ASSERT_NE(engine, nullptr);
  EXPECT_STREQ(engine->Attribute("power"), "120");
  EXPECT_STREQ(engine->Attribute("name"), "v8");
}

TEST_F(DescriptionTest, MissingMalformedOrEscapingDocumentsLoadNothing) {
  TempDir::Write(dir.Path() / "Data" / "Descriptions" / "good.xml", "<a><b/></a>");
  TempDir::Write(dir.Path() / "Data" / "Descriptions" / "bad.xml", "<a><b></a>");
  TempDir::Write(dir.Path() / "Data" / "secret.xml", "<a/>");
  CPGameObject o("o");
  o.SetDescriptionName("good.xml");
  ASSERT_TRUE(o.LoadDescription());
  // Each name fails and leaves the description empty, even though good.xml loaded just before, so
  // a failed load also clears the previous document. The names are missing, malformed, escaping
  // the folder with either slash, and empty.
  for (const char *name : {"missing.xml", "bad.xml", "..\\secret.xml", "", "../secret.xml"}) {
    o.SetDescriptionName(name);
    EXPECT_FALSE(o.LoadDescription()) << name;
    EXPECT_EQ(o.GetDescription().FirstChildElement(), nullptr) << name;
  }
  EXPECT_NE(log.find("missing.xml"), std::string::npos) << log;
  EXPECT_NE(log.find("secret.xml"), std::string::npos) << log;
}

TEST_F(DescriptionTest, CopyFromMakesADeepCopy) {
  TempDir::Write(dir.Path() / "Data" / "Descriptions" / "d.xml", "<d v=\"1\"/>");
  CPGameObject source("source");
  source.SetKind(CPGameObject::kMesh);
  source.SetDescriptionName("d.xml");
  ASSERT_TRUE(source.LoadDescription());
  auto *visual = new FakeVisual;
  visual->vertices = 12;
  source.SetVisual(visual);
  source.SetBoundingBox(CPBoundingBox({0, 0, 0}, {1, 2, 3}));
  source.AddCollisionBox(CPBoundingBox({0, 0, 1}, {1, 1, 1}));
  source.AddAnimation("idle", new FakeAnimation);
  auto *arm = new CPGameObject("arm");
  arm->SetKind(CPGameObject::kGroup);
  auto *hand = new CPGameObject("hand");
  hand->SetVisual(new FakeVisual);
  source.AddChild(arm);
  arm->AddChild(hand);

  CPGameObject copy("copy");
  // The copy keeps its own name but gets the source's description, a cloned visual, the collision
  // and own boxes, and an idle animation bound to the copy. It also gets new children with the
  // same kinds, hierarchy and freshly cloned visuals.
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.GetName(), "copy");
  ASSERT_NE(copy.GetDescription().FirstChildElement("d"), nullptr);
  EXPECT_STREQ(copy.GetDescription().FirstChildElement("d")->Attribute("v"), "1");
  auto *copiedVisual = dynamic_cast<FakeVisual *>(copy.GetVisual());
  ASSERT_NE(copiedVisual, nullptr);
  EXPECT_NE(copiedVisual, visual);
  EXPECT_TRUE(copiedVisual->cloned);
  EXPECT_EQ(copiedVisual->vertices, 12u);
  ASSERT_EQ(copy.CollisionBoxes().size(), 1u);
  ExpectNear(copy.GetOwnBox().GetHalf(), {1, 2, 3});
  auto *idle = dynamic_cast<FakeAnimation *>(copy.GetCurrentAnimation());
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->target, &copy);
  CPGameObject *copiedArm = copy.FindChild("arm");
  ASSERT_NE(copiedArm, nullptr);
  EXPECT_NE(copiedArm, arm);
  EXPECT_EQ(copiedArm->GetKind(), CPGameObject::kGroup);
  CPGameObject *copiedHand = copy.FindChild("hand");
  ASSERT_NE(copiedHand, nullptr);
  EXPECT_EQ(copiedHand->GetParent(), copiedArm);
  EXPECT_NE(copiedHand->GetVisual(), hand->GetVisual());
  EXPECT_NE(copiedHand->GetVisual(), nullptr);

  // Copying an ancestor into its own descendant takes a snapshot and ends.
  hand->CopyFrom(&source);
  EXPECT_NE(hand->FindChild("arm"), nullptr);
}

} // namespace
