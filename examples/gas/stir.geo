CorvaneGeometry 2 ascii
counts 1 0
attributes point 3
"pscale" 0 4 0 0
"mag" 0 4 0 0
"up" 0 12 0 0 0 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
0 0 0 1 0.4 2 0 0 1
primitives
pointgroups 0
primitivegroups 0
end
