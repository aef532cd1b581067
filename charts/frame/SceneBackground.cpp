// The backgrounds of the sample scenes and charts: the library background object a scene
// makes from a background description.
#include "charts/frame/SceneBackground.h"

#include <ZARazi/GLImageTexture.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/GLTextureCollection.h>

namespace ZARaziRender {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

std::unique_ptr<Z::GLBackground> MakeBackground(Z::GLDevice& device, const BackgroundSetting& spec,
                                                Z::GLTextureMapper& mapper) {
    switch (spec.kind) {
    case BackgroundSetting::Kind::Gradient: return std::make_unique<Z::GLBackgroundGradient>(&device, spec.gradient);
    case BackgroundSetting::Kind::Image: {
        Z::GLTexture* pTexture = device.GetTextureCollection()->RequestImageTexture(spec.file, false, P::Color());
        return std::make_unique<Z::GLBackgroundTexture>(&device, pTexture, &mapper);
    }
    case BackgroundSetting::Kind::Scheme: {
        Z::GLAdvancedGradientDescription desc;
        desc.SetPredefindedAdvancedGradient(spec.scheme, spec.variant);
        Z::GLTexture* pTexture = device.GetTextureCollection()->RequestAdvancedGradientTexture(desc, false, P::Color());
        return std::make_unique<Z::GLBackgroundTexture>(&device, pTexture, &mapper);
    }
    case BackgroundSetting::Kind::Color: break;
    }
    return std::make_unique<Z::GLBackgroundColor>(&device, spec.color);
}

}  // namespace ZARaziRender
