#pragma once

#include "Render/CPRenderVisual.h"
#include "world/CPGameObject.h"

#include <memory>
#include <string>
#include <vector>

class CNSound;
class CPRacer;

// What a shot type of "Data\shots.txt" describes.
struct CPShotType {
  enum Class { kTracer, kRocket, kExplosion, kMine };

  std::string name;
  Class shotClass = kExplosion;
  // "enemy" marks a shot type fired by enemies; kept for the scripts' sake.
  std::string owner;
  std::string model;       // description of the shot's model, "" for none
  float damage = 0.0f;     // default damage of one shot
  float speed = 0.0f;      // units per second
  float halfWidth = 0.1f;  // a tracer's beam
  float range = 20.0f;     // tracers and rockets end without a hit beyond it
  float gravity = 0.0f;    // rockets fall by it
  float radius = 0.0f;     // explosions and mines damage within it
  float life = 0.0f;       // explosions last, mines lie this long (0: forever)
  float arm = 0.0f;        // a mine lies harmless this long
  std::string impact;      // shot type fired where it hits or bursts
  std::string particles;   // particle effect started at launch
  std::string texture = "glow.tga";
  std::string effect = "light_nofog.fx";
  int materialType = 103;
  std::string sound = "none"; // "file,mode"
};

// Reads shot types: "[name]" sections of "key = value" lines. Unknown keys
// and classes are logged with the file and line and skipped.
bool ReadShotTypes(const void *data, std::size_t size, const std::string &path, std::vector<CPShotType> &out);

// The four corners of a tracer's beam, drawn as one quad.
class CPBeamVisual : public CPRenderVisual {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(CPBeamVisual); }
  std::string GetTypeName() const override { return "CPBeamVisual"; }
  std::uint32_t GetVertexCount() const override { return shown ? 4u : 0u; }
  std::uint32_t GetIndexCount() const override { return shown ? 6u : 0u; }
  CPMaterial *GetRenderMaterial() const override;
  CPVisual *Clone(CPGameObject *) const override;
  void FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) override;

  // Launch point - side, launch point + side, end + side, end - side.
  CPVector3 corners[4]{CPVector3(0.0f), CPVector3(0.0f), CPVector3(0.0f), CPVector3(0.0f)};
  bool shown = false;

protected:
  void SetRenderMaterial(CPMaterial *m) override;

private:
  CPSmartPointer<CPManagedObject> material_;
};

// A projectile of the shot pool. Launching places and turns it along its
// direction and plays its sound; Update flies it one frame.
class CPShot : public CPGameObject {
public:
  explicit CPShot(const CPShotType &type);
  ~CPShot() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPShot); }
  std::string GetTypeName() const override { return "CPShot"; }

  // A new instance of the same type for the pool.
  virtual CPShot *Clone() const;

  // A negative damage takes the type's own.
  void Launch(const CPVector3 &position, const CPVector3 &direction, float damage, CPGameObject *owner);
  // One frame of flight; false when the shot has ended. A racer hit is
  // handed back with the damage it takes.
  struct Hit {
    CPRacer *racer = nullptr;
    float damage = 0.0f;
    CPVector3 point{0.0f}, direction{0.0f};
  };
  virtual bool Update(float dt, std::vector<Hit> &hits);

  const CPShotType &GetType() const { return type_; }
  // In the pool's active list.
  bool flying = false;
  const CPVector3 &GetDirection() const { return direction_; }
  float GetDamage() const { return damage_; }
  CPGameObject *GetOwner() const;
  // The racer whose weapon fired the shot: the owner or an ancestor of it.
  CPRacer *GetOwnerRacer() const;
  float GetAge() const { return age_; }
  const CPVector3 &GetLaunchPoint() const { return launch_; }
  float GetFlown() const { return flown_; }

  // "name,mode" of a sound: the name "none" is no sound, mode "2d" plays
  // without position. A name with an extension is a file of Data\Sounds,
  // else a special sound.
  static void ParseSound(const std::string &text, std::string &name, bool &positioned);

protected:
  void PlaySound();
  // Fires the impact type at the point along the normal.
  void Impact(const CPVector3 &point, const CPVector3 &normal) const;

  CPShotType type_;
  CPVector3 launch_{0.0f};
  CPVector3 direction_{0.0f, -1.0f, 0.0f};
  float damage_ = 0.0f;
  CPSmartPointer<CPGameObject> owner_;
  float age_ = 0.0f;
  float flown_ = 0.0f;
  CPVector3 velocity_{0.0f};
  bool burst_ = false;
  CNSound *sound_ = nullptr;
  bool ownSound_ = false;
  bool soundLoaded_ = false;
  bool positioned_ = true;
};

// A shot drawn as a beam from its launch point to where it has flown.
class CPTracerShot : public CPShot {
public:
  explicit CPTracerShot(const CPShotType &type);
  std::string GetTypeName() const override { return "CPTracerShot"; }
  CPShot *Clone() const override;

  // 0 when the flight ended without a hit, 1 while it flies on, 2 on a hit
  // (the racer hit is in `hit`).
  int Step(float dt, Hit &hit);
  bool Update(float dt, std::vector<Hit> &hits) override;
  CPBeamVisual *GetBeam() const;
};
