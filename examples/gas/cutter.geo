CorvaneGeometry 2 ascii
counts 8 0
attributes point 0
attributes vertex 0
attributes primitive 1
"Cd" 0 12 0 1 1 1
attributes detail 0
detail
points
0 0 0 1
0.2 0 0 1
0 0.3 0 1
0.2 0.3 0 1
0 0 0.055 1
0.2 0 0.055 1
0 0.3 0.055 1
0.2 0.3 0.055 1
primitives
pointgroups 0
primitivegroups 0
end
