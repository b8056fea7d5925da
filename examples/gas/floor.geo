CorvaneGeometry 2 ascii
counts 4 1
attributes point 0
attributes vertex 0
attributes primitive 1
"Cd" 0 12 0 1 1 1
attributes detail 0
detail
points
-3 0 -3 1
-3 0 3 1
3 0 3 1
3 0 -3 1
primitives
1 1 4 0.5 0.45 0.4
0 1 2 3
pointgroups 0
primitivegroups 0
end
