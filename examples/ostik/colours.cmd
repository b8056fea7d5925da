# The scene of scene.cmd with colours: a blue cube (each face its own shade), a
# checked green ground and a red sphere.  Run from this folder:
#   ostik colours.png < colours.cmd
ot_clipping 0.1 100
ot_display colours.png 320 240
ot_detail ground ground_colours.geo
ot_detail cube cube_colours.geo
ot_detail sphere sphere.geo
ot_transform 1 0 0 0  0 0.9659 -0.2588 0  0 0.2588 0.9659 0  0 -0.9 5 1
ot_object ground
ot_transform 0.866 0 -0.5 0  0.1294 0.9659 0.2241 0  0.483 -0.2588 0.8365 0  -0.8 -0.05 4.5 1
ot_object cube
ot_transform 1 0 0 0  0 1 0 0  0 0 1 0  0.9 -0.2 4.2 1
ot_lod 3
ot_object sphere
ot_render
ot_quit
