#pragma once
// Extending what a camera draws. A render feature, added to the pipeline once, enqueues render passes
// for every camera it is asked about; each pass runs at its event of that camera's drawing:
//   BeforeRendering 0, BeforeRenderingOpaques 250, AfterRenderingOpaques 300,
//   BeforeRenderingTransparents 450, AfterRenderingTransparents 500, AfterRendering 1000
// (passes of one event run in the order they were enqueued). A pass records commands into a command
// buffer and hands it to the context: temporaries by name (released when the camera has finished),
// blits between targets, global textures, textured quads in the target's pixels (the UI's, clipped by
// a scissor). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/material.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/renderer.h"

namespace keelson::engine {

class Camera;

enum class RenderPassEvent : int32_t {
  BeforeRendering = 0,
  BeforeRenderingOpaques = 250,
  AfterRenderingOpaques = 300,
  BeforeRenderingTransparents = 450,
  AfterRenderingTransparents = 500,
  AfterRendering = 1000,
};

// Where a command reads or writes: the drawing camera's own target, a temporary of the camera by name,
// or a render texture.
struct CameraTarget {};
struct TemporaryTarget {
  std::string name;
};
using RenderTargetId = std::variant<CameraTarget, TemporaryTarget, std::shared_ptr<RenderTexture>>;

// Pixels of a target: x right and y down from its top-left corner.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(PixelRect, PixelRect) = default;
};

class CommandBuffer {
 public:
  struct GetTemporary {
    std::string name;
    RenderTextureDescriptor descriptor;
    FilterMode filter;
  };
  struct ReleaseTemporary {
    std::string name;
  };
  // Draws the source over the whole destination with the material (a plain copy when null).
  struct Blit {
    RenderTargetId source, destination;
    std::shared_ptr<Material> material;
  };
  struct SetGlobalTexture {
    std::string name;
    RenderTargetId source;
  };
  // One draw of quads over the target, blended over what is there: four vertices a quad (top left,
  // top right, bottom right, bottom left), positions in the target's pixels, z ignored. Nothing is
  // drawn outside the scissor when it is set.
  struct DrawQuads {
    std::shared_ptr<const Texture> texture;
    std::vector<QuadVertex> vertices;
    std::optional<PixelRect> scissor;
  };
  using Command = std::variant<GetTemporary, ReleaseTemporary, Blit, SetGlobalTexture, DrawQuads>;

  explicit CommandBuffer(std::string name = {}) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  void GetTemporaryRT(std::string name, RenderTextureDescriptor descriptor, FilterMode filter);
  void ReleaseTemporaryRT(std::string name) { commands_.emplace_back(ReleaseTemporary{std::move(name)}); }
  void BlitTo(RenderTargetId source, RenderTargetId destination,
              std::shared_ptr<Material> material = nullptr) {
    commands_.emplace_back(Blit{std::move(source), std::move(destination), std::move(material)});
  }
  void SetGlobal(std::string name, RenderTargetId source) {
    commands_.emplace_back(SetGlobalTexture{std::move(name), std::move(source)});
  }
  void Draw(DrawQuads quads) { commands_.emplace_back(std::move(quads)); }
  const std::vector<Command>& Commands() const { return commands_; }
  void Clear() { commands_.clear(); }

 private:
  std::string name_;
  std::vector<Command> commands_;
};

// What a pass is told about the camera being drawn.
struct CameraRendering {
  const Camera& camera;
  RenderTextureDescriptor targetDescriptor;
};

class RenderContext {
 public:
  virtual ~RenderContext() = default;
  // Runs the commands now, in order. Throws on a command that names an unknown temporary.
  virtual void ExecuteCommandBuffer(const CommandBuffer& commands) = 0;
};

class RenderPass {
 public:
  explicit RenderPass(RenderPassEvent event = RenderPassEvent::AfterRenderingTransparents) : event_(event) {}
  virtual ~RenderPass() = default;
  RenderPassEvent Event() const { return event_; }
  void SetEvent(RenderPassEvent event) { event_ = event; }

  virtual void Configure(const RenderTextureDescriptor&) {}
  virtual void Execute(RenderContext& context, const CameraRendering& rendering) = 0;

 private:
  RenderPassEvent event_;
};

class PassQueue {
 public:
  virtual ~PassQueue() = default;
  virtual void EnqueuePass(RenderPass& pass) = 0;
};

class RenderFeature {
 public:
  virtual ~RenderFeature() = default;
  virtual void AddRenderPasses(PassQueue& queue, const CameraRendering& rendering) = 0;
};

// The features every camera is drawn with, in the order they were added.
namespace RenderFeatures {
void Add(std::shared_ptr<RenderFeature> feature);
void Remove(const RenderFeature& feature);
const std::vector<std::shared_ptr<RenderFeature>>& All();
}  // namespace RenderFeatures

}  // namespace keelson::engine
