"""The N x N 3D bar chart with VTK: a unit box glyphed at every bar's centre and scaled to the
bar, lit, one colour per row, rendered off screen and written as a 1024 x 768 PNG file."""
import sys

from vtkmodules.vtkCommonCore import vtkFloatArray, vtkPoints, vtkUnsignedCharArray
from vtkmodules.vtkCommonDataModel import vtkDataObject, vtkPolyData
from vtkmodules.vtkFiltersCore import vtkGlyph3D
from vtkmodules.vtkFiltersSources import vtkCubeSource
from vtkmodules.vtkIOImage import vtkPNGWriter
from vtkmodules.vtkRenderingCore import (vtkActor, vtkPolyDataMapper, vtkRenderer, vtkRenderWindow,
                                         vtkWindowToImageFilter)
import vtkmodules.vtkRenderingOpenGL2  # noqa: F401  (the OpenGL back end)

n, out = int(sys.argv[1]), sys.argv[2]
pitch = 100.0 / n
points = vtkPoints()
scales = vtkFloatArray()
scales.SetName("scale")
scales.SetNumberOfComponents(3)
colors = vtkUnsignedCharArray()
colors.SetName("color")
colors.SetNumberOfComponents(3)
for j in range(n):
    t = j / max(n - 1, 1)
    rgb = (int(255 * (0.2 + 0.7 * t)), int(255 * 0.4), int(255 * (0.9 - 0.6 * t)))
    for i in range(n):
        h = 5.0 + 40.0 * ((i * 31 + j * 17) % 100) / 100.0
        points.InsertNextPoint(-50 + pitch * (i + 0.5), h / 2, -50 + pitch * (j + 0.5))
        scales.InsertNextTuple3(pitch * 0.7, h, pitch * 0.7)
        colors.InsertNextTuple3(*rgb)
bars = vtkPolyData()
bars.SetPoints(points)
bars.GetPointData().AddArray(scales)
bars.GetPointData().SetScalars(colors)
glyphs = vtkGlyph3D()
glyphs.SetInputData(bars)
box = vtkCubeSource()
glyphs.SetSourceConnection(box.GetOutputPort())
glyphs.SetInputArrayToProcess(1, 0, 0, vtkDataObject.FIELD_ASSOCIATION_POINTS, "scale")
glyphs.SetScaleModeToScaleByVectorComponents()
glyphs.OrientOff()
glyphs.SetColorModeToColorByScalar()
mapper = vtkPolyDataMapper()
mapper.SetInputConnection(glyphs.GetOutputPort())
actor = vtkActor()
actor.SetMapper(mapper)
actor.GetProperty().SetSpecular(0.3)
actor.GetProperty().SetSpecularPower(20)
renderer = vtkRenderer()
renderer.AddActor(actor)
renderer.SetBackground(1, 1, 1)
camera = renderer.GetActiveCamera()
camera.SetPosition(90, 110, 150)
camera.SetFocalPoint(0, 10, 0)
camera.SetViewAngle(40)
window = vtkRenderWindow()
window.SetOffScreenRendering(1)
window.SetSize(1024, 768)
window.AddRenderer(renderer)
window.Render()
grab = vtkWindowToImageFilter()
grab.SetInput(window)
grab.Update()
writer = vtkPNGWriter()
writer.SetFileName(out)
writer.SetInputConnection(grab.GetOutputPort())
writer.Write()
