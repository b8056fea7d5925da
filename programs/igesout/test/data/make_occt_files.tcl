# Makes the reference IGES files of the tests with the peer CAD kernel's
# DRAWEXE (Debian occt-draw), faces as B-spline surfaces (128) trimmed by
# 144/142.  Run with the variable out set to the output folder, as
# programs/igesout/test/IgesOcctTest.cpp does.
pload MODELING XSDRAW
param write.iges.brep.mode 0
box box 10 20 30
pcylinder cylinder 5 12
psphere sphere 4
box p0 0 0 0 40 30 2
pcylinder h0 5 10
ttranslate h0 20 15 -4
bcut plate p0 h0
# a NURBS curve (a circle and a cubic through four poles) and a NURBS surface
circle ci 1 2 3 3
mkedge e1 ci
beziercurve bc 4 0 0 0 1 2 0 3 -1 1 4 0 2
mkedge e2 bc
compound e1 e2 curves
beziersurf bs 3 3  0 0 0  1 0 1  2 0 0  0 1 1  1 1 2  2 1 0  0 2 0  1 2 1  2 2 0
mkface surface bs
foreach n {box cylinder sphere plate curves surface} {
    nurbsconvert ${n}_n $n
    brepiges ${n}_n $out/occt_$n.igs
}
