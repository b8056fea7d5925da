CorvaneGeometry 2 ascii
counts 4 4
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
0.346410162 0.346410162 0.346410162 1
0.346410162 -0.346410162 -0.346410162 1
-0.346410162 0.346410162 -0.346410162 1
-0.346410162 -0.346410162 0.346410162 1
primitives
8192 0 1 0.4 0 0 0 0.4 0 0 0 0.4
0
8192 0 1 0.4 0 0 0 0.4 0 0 0 0.4
1
8192 0 1 0.4 0 0 0 0.4 0 0 0 0.4
2
8192 0 1 0.4 0 0 0 0.4 0 0 0 0.4
3
pointgroups 0
primitivegroups 0
end
