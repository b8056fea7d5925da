CorvaneGeometry 2 ascii
counts 21 1
attributes point 0
attributes vertex 0
attributes primitive 1
"Cd" 0 12 0 1 1 1
attributes detail 0
detail
points
-1 1.2 0 1
-0.9 1.2 0 1
-0.8 1.2 0 1
-0.7 1.2 0 1
-0.6 1.2 0 1
-0.5 1.2 0 1
-0.4 1.2 0 1
-0.3 1.2 0 1
-0.2 1.2 0 1
-0.1 1.2 0 1
0 1.2 0 1
0.1 1.2 0 1
0.2 1.2 0 1
0.3 1.2 0 1
0.4 1.2 0 1
0.5 1.2 0 1
0.6 1.2 0 1
0.7 1.2 0 1
0.8 1.2 0 1
0.9 1.2 0 1
1 1.2 0 1
primitives
1 0 21 0.9 0.35 0.1
0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20
pointgroups 0
primitivegroups 0
end
